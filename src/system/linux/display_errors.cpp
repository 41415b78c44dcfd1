#include "system/display_errors.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

// GLFW's own (glfw3native.h would want the Xrandr headers for it).
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace kestrane {
namespace {

std::atomic<unsigned long> g_errors{0};
// The last window or drawable a request named that the server did not know.
std::atomic<unsigned long> g_unknown_drawable{0};

// Enough to see what went wrong without filling the log when it repeats.
constexpr unsigned long kErrorsLogged = 20;

int on_error(Display* display, XErrorEvent* event) {
    const unsigned long seen = ++g_errors;
    if (event->error_code == BadWindow || event->error_code == BadDrawable)
        g_unknown_drawable.store(event->resourceid);
    if (seen <= kErrorsLogged) {
        char text[160] = "";
        XGetErrorText(display, event->error_code, text, sizeof text);
        std::fprintf(stderr, "Kestrane : requête X refusée (%s ; requête %u.%u, valeur 0x%lx)%s\n", text,
                     static_cast<unsigned>(event->request_code), static_cast<unsigned>(event->minor_code),
                     event->resourceid,
                     seen == kErrorsLogged ? " ; les suivantes ne sont plus signalées" : "");
    }
    return 0; // the failed request is dropped; the program goes on
}

} // namespace

void survive_display_errors() {
    XSetErrorHandler(on_error);
}

unsigned long display_errors() {
    return g_errors.load();
}

bool window_destroyed(GLFWwindow* window) {
    const unsigned long unknown = g_unknown_drawable.load();
    return unknown != 0 && window && unknown == glfwGetX11Window(window);
}

} // namespace kestrane
