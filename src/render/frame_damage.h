// What a frame changes on screen. A frame is recorded as its triangles in drawing
// order, each with the pixels it can touch (as the OpenGL backend clips it) and a
// key of everything that decides its colours. Two frames differ only where the
// triangles of one are not matched, in order, by equal triangles of the other: a
// pixel outside those triangles is drawn by the same triangles in the same order,
// so it keeps its colour. Textures updated in place (the waterfall) damage every
// triangle that samples them.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kestrane {

// Pixels [x0, x1) x [y0, y1), rows counted from the top of the framebuffer.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

inline PixelBox intersect(const PixelBox& a, const PixelBox& b) {
    const PixelBox r{a.x0 > b.x0 ? a.x0 : b.x0, a.y0 > b.y0 ? a.y0 : b.y0, a.x1 < b.x1 ? a.x1 : b.x1,
                     a.y1 < b.y1 ? a.y1 : b.y1};
    return r.empty() ? PixelBox{} : r;
}
// The smallest box holding both (an empty box adds nothing).
inline PixelBox unite(const PixelBox& a, const PixelBox& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {a.x0 < b.x0 ? a.x0 : b.x0, a.y0 < b.y0 ? a.y0 : b.y0, a.x1 > b.x1 ? a.x1 : b.x1,
            a.y1 > b.y1 ? a.y1 : b.y1};
}

// The pixels the OpenGL 3 backend lets a command with this clip rectangle touch:
// its own rounding, kept inside the framebuffer.
PixelBox scissor_box(const ImVec4& clip, const ImDrawData& frame);
int framebuffer_width(const ImDrawData& frame);
int framebuffer_height(const ImDrawData& frame);

struct DrawnTriangle {
    std::uint64_t key = 0;
    PixelBox box;                  // never empty: a triangle that draws nothing is left out
    std::uint32_t command = 0;     // in its list's CmdBuffer
    std::uint32_t first_index = 0; // in its list's IdxBuffer
    bool updated_texture = false;  // samples a texture changed since the last frame
};

// What one list draws, kept for as long as it stays unchanged.
struct ListRecord {
    std::vector<DrawnTriangle> triangles;
    // The list's draw data as given, to know it again unchanged in the next frame.
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    std::vector<ImDrawCmd> commands;
};

struct DrawnList {
    std::uint64_t owner = 0; // the window it belongs to (a hash of its name)
    // Shared with the frame before when the list drew exactly the same: not copied.
    std::shared_ptr<const ListRecord> record = std::make_shared<const ListRecord>();
    // The list at this place in the frame before, when it drew exactly the same; -1 else.
    int same_as = -1;
    const std::vector<DrawnTriangle>& triangles() const { return record->triangles; }
};

// A triangle's texture changed since the last frame; never in a list drawn as before
// (its record's marks are from the frame that recorded it).
inline bool samples_updated_texture(const DrawnList& list, const DrawnTriangle& t) {
    return list.same_as < 0 && t.updated_texture;
}

struct DrawnFrame {
    int width = 0, height = 0;
    ImVec2 origin, scale; // the draw data's DisplayPos and FramebufferScale
    // A frame the recording cannot follow (a draw callback): all of it is damage.
    bool opaque = false;
    std::vector<DrawnList> lists;
};

// A list found unchanged in `before` (same place, same draw data, no texture
// updated under it) takes its triangles from there instead of being read again.
DrawnFrame record_frame(const ImDrawData& frame, std::span<const ImTextureID> updated_textures = {},
                        const DrawnFrame* before = nullptr);

// At most this many boxes come out; fewer, bigger boxes cost less to draw than
// many small ones past this.
inline constexpr std::size_t kMaxDamageBoxes = 4;

// The boxes to redraw so that `next` shows over `previous`: empty when nothing
// changed, the whole framebuffer when the sizes differ.
std::vector<PixelBox> frame_damage(const DrawnFrame& previous, const DrawnFrame& next);

// Joins overlapping or close boxes, then the cheapest pairs, down to `max_boxes`.
std::vector<PixelBox> merge_boxes(std::vector<PixelBox> boxes, std::size_t max_boxes = kMaxDamageBoxes);

// Each box shown is a round trip to the display server, which Mesa's software
// driver waits for: two boxes are shown as one while the pixels this adds (copied
// from a back buffer that holds the whole frame) are fewer than this.
inline constexpr long long kShowJoinPixels = 64 * 1024;

// The boxes to show for `boxes`: the pairs costing fewest added pixels joined,
// as long as each join adds at most kShowJoinPixels.
std::vector<PixelBox> boxes_to_show(std::vector<PixelBox> boxes);

// The pixels of `p` outside `taken`, in at most four boxes.
std::vector<PixelBox> subtract(const PixelBox& p, const PixelBox& taken);

// The same pixels as `boxes`, in boxes that do not overlap (each one's part not
// already covered by those before it), so that one pass can draw them all.
std::vector<PixelBox> disjoint_boxes(std::span<const PixelBox> boxes);

} // namespace kestrane
