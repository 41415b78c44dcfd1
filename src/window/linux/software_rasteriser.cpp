#include "window/software_rasteriser.h"

#include <cstdlib>

namespace kestrane {

void draw_software_gl_on_the_window_thread() {
    // llvmpipe reads it when its screen is made; 0: no rasteriser threads.
    ::setenv("LP_NUM_THREADS", "0", 0);
}

} // namespace kestrane
