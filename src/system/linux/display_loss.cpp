#include "system/display_loss.h"

#include <X11/Xlib.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <utility>

// From GLFW's native access header, which also wants the XRandR headers.
extern "C" Display* glfwGetX11Display(void);

namespace kestrane {
namespace {

std::function<void()> g_exit_hook;
std::thread::id g_window_thread;
std::atomic<bool> g_lost{false};
std::atomic<bool> g_leaving{false};

bool on_window_thread() {
    return std::this_thread::get_id() == g_window_thread;
}

// Xlib calls this with the display locked for the calling thread. The link
// worker reaches Xlib too (its redraw requests), and the exit hook waits for
// it: the lock is let go so that its calls fail at once instead of waiting.
int on_io_error(Display* display) {
    XUnlockDisplay(display);
    g_lost.store(true);
    // Another thread (maybe the link worker itself) lets its call fail; the
    // window loop sees the loss and runs the exit hook. So does a call made by
    // the exit hook itself.
    if (on_window_thread() && !g_leaving.load()) leave_after_display_loss();
    return 0;
}

// Called by Xlib after the handler returned; returning here makes the failed call
// return instead of ending the process.
void on_io_error_exit(Display*, void*) {
    if (on_window_thread() && !g_leaving.load()) leave_after_display_loss();
}

} // namespace

void end_cleanly_on_display_loss(std::function<void()> exit_hook) {
    g_exit_hook = std::move(exit_hook);
    g_window_thread = std::this_thread::get_id();
    XSetIOErrorHandler(on_io_error);
    if (Display* display = glfwGetX11Display()) XSetIOErrorExitHandler(display, on_io_error_exit, nullptr);
}

bool display_lost() {
    return g_lost.load();
}

void leave_after_display_loss() {
    if (!g_leaving.exchange(true)) {
        std::fputs("Kestrane : connexion au serveur X perdue\n", stderr);
        if (g_exit_hook) g_exit_hook();
        std::fflush(nullptr);
        _exit(1);
    }
    // Someone else is already on the way out.
    for (;;) pause();
}

} // namespace kestrane
