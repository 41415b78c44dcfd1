// Requests the display refused (a window another program destroyed, a size the
// server would not take) are logged and survived: Xlib's default would end the
// process behind the exit hook's back, the transmitter left keyed. Windows has no
// such errors.
#pragma once

struct GLFWwindow;

namespace kestrane {

// Installs the handler; called again after anything that may have put the
// default back (GLFW does after its own checks).
void survive_display_errors();

// Refused requests so far: a way of drawing that caused one is given up.
unsigned long display_errors();

// True once a request on `window` was refused because it no longer exists.
bool window_destroyed(GLFWwindow* window);

} // namespace kestrane
