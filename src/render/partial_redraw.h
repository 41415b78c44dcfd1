// Drawing a frame only where it changed: the back buffer keeps the last frame's
// pixels; the damaged boxes are grounded and drawn again in one pass (every command
// scissored to its box, only the triangles that reach it), then shown.
#pragma once

#include "frame_damage.h"
#include "opaque_cover.h"

#include <imgui.h>

#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace kestrane {

// Shows `box` (rows from the top) of a back buffer `height` pixels high on screen.
using ShowBox = std::function<void(const PixelBox& box, int height)>;

struct ClearColour {
    float r = 0, g = 0, b = 0;
};

class PartialRedraw {
  public:
    explicit PartialRedraw(ShowBox show) : show_(std::move(show)) {}
    ~PartialRedraw();
    PartialRedraw(const PartialRedraw&) = delete;
    PartialRedraw& operator=(const PartialRedraw&) = delete;

    // The next frame is drawn whole (first frame, exposed, resized).
    void invalidate() { previous_ = {}; }

    // Draws and shows `frame` where it differs from the last one; `updated` are the
    // textures changed in place since then, `opaque` those whose every texel is opaque.
    void draw(const ImDrawData& frame, std::span<const ImTextureID> updated, ClearColour background,
              std::span<const ImTextureID> opaque = {});

  private:
    void draw_boxes(const ImDrawData& frame, const DrawnFrame& drawn, std::span<const DrawBox> boxes,
                    ClearColour background);
    bool fill_ground(const ImDrawData& frame, std::span<const DrawBox> boxes, ClearColour background);

    ShowBox show_;
    DrawnFrame previous_;
    // One scratch list per drawn list, kept between frames for their memory.
    std::vector<ImDrawList*> scratch_;
    ImDrawList* ground_ = nullptr;
};

} // namespace kestrane
