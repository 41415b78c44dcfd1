/*
 * Finds the pixels that an opaque, axis-aligned rectangle fully paints, and splits damage boxes so
 * that those parts are tagged with the rectangle that paints them. opaque_covers walks the
 * recorded triangles of list n alongside frame.CmdLists[n], looking for two consecutive triangles
 * of one command whose texture is in the caller's opaque set. Those triangles must form a
 * rectangle with every vertex at full alpha. It keeps the whole pixels inside that rectangle,
 * clipped by the scissor and the screen. split_by_covers cuts each damage box into the part under
 * the last sizeable cover and the remaining pieces, which it checks again.
 */
#include "opaque_cover.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace kestrane {
namespace {

// The two triangles from `first` on make one upright rectangle of opaque colour:
// its corners, each triangle leaving out one of two opposite ones.
bool opaque_rectangle(const ImDrawList& list, const ImDrawCmd& cmd, unsigned first, ImVec2& min,
                      ImVec2& max) {
    // Two triangles need six indices.
    if (first + 6 > static_cast<unsigned>(list.IdxBuffer.Size)) return false;
    const ImDrawVert* v[6];
    min = ImVec2(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    max = ImVec2(std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest());
    for (unsigned i = 0; i < 6; ++i) {
        const unsigned at = cmd.VtxOffset + list.IdxBuffer[static_cast<int>(first + i)];
        if (at >= static_cast<unsigned>(list.VtxBuffer.Size)) return false;
        v[i] = &list.VtxBuffer[static_cast<int>(at)];
        // Every corner must have a full alpha byte.
        if ((v[i]->col & IM_COL32_A_MASK) != IM_COL32_A_MASK) return false;
        if (!std::isfinite(v[i]->pos.x) || !std::isfinite(v[i]->pos.y)) return false;
        min.x = std::min(min.x, v[i]->pos.x), min.y = std::min(min.y, v[i]->pos.y);
        max.x = std::max(max.x, v[i]->pos.x), max.y = std::max(max.y, v[i]->pos.y);
    }
    // A rectangle with zero width or height is rejected.
    if (!(min.x < max.x && min.y < max.y)) return false;
    // Corners numbered by their sides: bit 0 right, bit 1 bottom.
    int missing[2];
    for (int t = 0; t < 2; ++t) {
        unsigned seen = 0;
        for (int i = 0; i < 3; ++i) {
            const ImDrawVert& p = *v[t * 3 + i];
            const bool left = p.pos.x == min.x, right = p.pos.x == max.x;
            const bool top = p.pos.y == min.y, bottom = p.pos.y == max.y;
            // Every vertex must lie on a corner of the bounding box.
            if (!(left || right) || !(top || bottom)) return false;
            seen |= 1u << ((right ? 1 : 0) | (bottom ? 2 : 0));
        }
        // Each triangle must use three distinct corners; missing[t] is the one it leaves out.
        if (std::popcount(seen) != 3) return false;
        missing[t] = std::countr_zero(~seen & 0xfu);
    }
    // For example, missing corners 3 (bottom-right) and 0 (top-left) give 3, so the triangles
    // share a diagonal and cover the rectangle. Missing 0 and 1 gives 1, which is rejected.
    return (missing[0] ^ missing[1]) == 3; // opposite corners
}

} // namespace

std::vector<Cover> opaque_covers(const ImDrawData& frame, const DrawnFrame& drawn,
                                 std::span<const ImTextureID> opaque) {
    std::vector<Cover> covers;
    // A frame with a callback, or no opaque textures, yields no covers.
    if (drawn.opaque || opaque.empty()) return covers;
    const ImVec2 off = frame.DisplayPos, scale = frame.FramebufferScale;
    const PixelBox screen{0, 0, drawn.width, drawn.height};
    for (std::size_t n = 0; n < drawn.lists.size() && n < static_cast<std::size_t>(frame.CmdListsCount);
         ++n) {
        const ImDrawList& list = *frame.CmdLists[n];
        const std::vector<DrawnTriangle>& triangles = drawn.lists[n].triangles();
        for (std::size_t i = 0; i + 1 < triangles.size(); ++i) {
            const DrawnTriangle &a = triangles[i], &b = triangles[i + 1];
            // The two triangles must be consecutive in the same command's indices, and the command
            // index must exist in this list.
            if (a.command != b.command || b.first_index != a.first_index + 3 ||
                a.command >= static_cast<std::uint32_t>(list.CmdBuffer.Size))
                continue;
            const ImDrawCmd& cmd = list.CmdBuffer[static_cast<int>(a.command)];
            if (std::find(opaque.begin(), opaque.end(), cmd.TextureId) == opaque.end()) continue;
            ImVec2 min, max;
            if (!opaque_rectangle(list, cmd, a.first_index, min, max)) continue;
            // The pixels lying wholly inside: their centres surely are.
            const float x0 = std::ceil((min.x - off.x) * scale.x), y0 = std::ceil((min.y - off.y) * scale.y);
            const float x1 = std::floor((max.x - off.x) * scale.x),
                        y1 = std::floor((max.y - off.y) * scale.y);
            const auto fits = [](float v) { return v > -1.0e7f && v < 1.0e7f; };
            // Out-of-range or NaN values are skipped before the int conversion.
            if (!fits(x0) || !fits(y0) || !fits(x1) || !fits(y1)) continue;
            const PixelBox inside{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                                  static_cast<int>(y1)};
            const PixelBox box = intersect(intersect(inside, scissor_box(cmd.ClipRect, frame)), screen);
            if (!box.empty()) covers.push_back({n, i, box});
            // Skips the second triangle of the pair.
            ++i;
        }
    }
    return covers;
}

std::vector<DrawBox> split_by_covers(std::span<const PixelBox> boxes, std::span<const Cover> covers,
                                     long long smallest) {
    std::vector<DrawBox> out;
    std::vector<PixelBox> pending(boxes.begin(), boxes.end());
    while (!pending.empty()) {
        const PixelBox box = pending.back();
        pending.pop_back();
        if (box.empty()) continue;
        // The last cover over it hides all the others.
        const Cover* over = nullptr;
        // Covers are in drawing order, so the last one overlapping the box by at least `smallest`
        // pixels is drawn over the others.
        for (const Cover& c : covers)
            if (intersect(box, c.box).area() >= smallest) over = &c;
        if (!over) {
            out.push_back({box});
            continue;
        }
        // The covered part is tagged with its cover's list and first triangle.
        out.push_back({intersect(box, over->box), over->list, over->triangle});
        // The rest of the box goes back on the stack and is checked against every cover again.
        for (const PixelBox& rest : subtract(box, over->box)) pending.push_back(rest);
    }
    return out;
}

} // namespace kestrane
