// Showing part of the back buffer: GLX_MESA_copy_sub_buffer copies a box of it to
// the window and leaves the back buffer as it was, so the next frame need only
// draw what changed. Found at start-up; missing on drivers without the extension.
#pragma once

#include "frame_damage.h"

#include <optional>

struct _XDisplay; // Xlib's Display

namespace kestrane {

class GlxSubBuffer {
  public:
    // For the window whose context is current.
    static std::optional<GlxSubBuffer> find();
    // Shows `box` (rows from the top) of a back buffer `height` pixels high.
    void show(const PixelBox& box, int height) const;

  private:
    using Copy = void (*)(_XDisplay* display, unsigned long drawable, int x, int y, int width, int height);
    GlxSubBuffer(_XDisplay* display, unsigned long drawable, Copy copy)
        : display_(display), drawable_(drawable), copy_(copy) {}
    _XDisplay* display_;
    unsigned long drawable_;
    Copy copy_;
};

} // namespace kestrane
