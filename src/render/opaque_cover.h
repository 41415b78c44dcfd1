// Where an opaque picture hides what is drawn before it. Under the waterfall and
// the spectrum a redraw need not clear nor draw the window's ground: a software
// rasteriser pays for every layer of every pixel. A picture whose texture is
// opaque, drawn as an upright rectangle in an opaque colour, replaces the pixels
// whose centres it covers; what comes after it is drawn over as before.
#pragma once

#include "frame_damage.h"

#include <imgui.h>

#include <cstddef>
#include <span>
#include <vector>

namespace kestrane {

// From triangle `triangle` of list `list` on, everything drawn covers `box`.
struct Cover {
    std::size_t list = 0;
    std::size_t triangle = 0;
    PixelBox box; // whole pixels the picture replaces, inside its clip
};

// The rectangles drawn with one of the `opaque` textures, in drawing order.
std::vector<Cover> opaque_covers(const ImDrawData& frame, const DrawnFrame& drawn,
                                 std::span<const ImTextureID> opaque);

// A box to draw, from a list and triangle on: (0, 0) draws everything (after a clear).
struct DrawBox {
    PixelBox box;
    std::size_t list = 0;
    std::size_t triangle = 0;
    bool covered() const { return list != 0 || triangle != 0; }
};

// The same pixels as the disjoint `boxes`, split where a cover lies over them: a
// part under a cover is drawn from its last cover on, the rest whole. Parts under a
// cover smaller than `smallest` pixels are not split off (a pass costs more).
std::vector<DrawBox> split_by_covers(std::span<const PixelBox> boxes, std::span<const Cover> covers,
                                     long long smallest = 1024);

} // namespace kestrane
