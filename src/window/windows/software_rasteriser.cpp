// The system's OpenGL on Windows has no rasteriser threads of ours to tame.
#include "window/software_rasteriser.h"

namespace kestrane {

void draw_software_gl_on_the_window_thread() {}

} // namespace kestrane
