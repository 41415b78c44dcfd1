// Mesa's software rasteriser hands every flush to a pool of threads. This panel
// redraws a few small boxes ten times a second, and waking the pool for each
// costs more than drawing them on the window thread. Drivers that are not
// software ignore the hint; an operator's own setting is kept.
#pragma once

namespace kestrane {

// Before the first OpenGL context is created.
void draw_software_gl_on_the_window_thread();

} // namespace kestrane
