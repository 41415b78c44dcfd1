// Windows has no display to lose, but it ends sessions: logging off or shutting
// down sends WM_QUERYENDSESSION, then WM_ENDSESSION, after which the process is
// ended without returning to main. The window's procedure is wrapped so that
// WM_ENDSESSION runs the exit hook (unkey, save the settings) before it returns.
#include "system/display_loss.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3native.h>

#include <atomic>
#include <cstdlib>

namespace kestrane {
namespace {

std::function<void()> exit_hook;
WNDPROC glfw_procedure = nullptr;
std::atomic<bool> session_ended{false};

void run_exit_hook_once() {
    static std::atomic<bool> ran{false};
    if (!ran.exchange(true) && exit_hook) exit_hook();
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE; // nothing to ask the user: the exit hook saves everything
    case WM_ENDSESSION:
        if (wparam) {
            session_ended.store(true);
            run_exit_hook_once();
        }
        return 0;
    default:
        return CallWindowProcW(glfw_procedure, window, message, wparam, lparam);
    }
}

} // namespace

void end_cleanly_on_display_loss(std::function<void()> hook) {
    exit_hook = std::move(hook);
    GLFWwindow* window = glfwGetCurrentContext();
    if (!window || glfw_procedure) return;
    const HWND handle = glfwGetWin32Window(window);
    glfw_procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&procedure)));
}

bool display_lost() {
    return session_ended.load();
}

void leave_after_display_loss() {
    run_exit_hook_once();
    std::_Exit(0);
}

} // namespace kestrane
