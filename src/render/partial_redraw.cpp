#include "partial_redraw.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrane {

PartialRedraw::~PartialRedraw() {
    for (ImDrawList* list : scratch_) IM_DELETE(list);
    if (ground_) IM_DELETE(ground_);
}

namespace {

ImU32 opaque_colour(ClearColour c) {
    const auto byte = [](float v) {
        return static_cast<ImU32>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), 255);
}

} // namespace

// The ground under each box not under a cover: an opaque rectangle of ImGui's own
// white texel, drawn in the same pass as the rest. A scissored glClear is drawn as
// a quad of its own by a software rasteriser, with a state change on each side.
bool PartialRedraw::fill_ground(const ImDrawData& frame, std::span<const DrawBox> boxes,
                                ClearColour background) {
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (!ground_) ground_ = IM_NEW(ImDrawList)(nullptr);
    ImDrawList& out = *ground_;
    out.CmdBuffer.resize(0);
    out.IdxBuffer.resize(0);
    out.VtxBuffer.resize(0);
    const ImU32 colour = opaque_colour(background);
    const ImVec2 uv = atlas->TexUvWhitePixel;
    for (const DrawBox& part : boxes) {
        if (part.covered()) continue; // the cover replaces every pixel
        const PixelBox& box = part.box;
        const float x0 = frame.DisplayPos.x + static_cast<float>(box.x0);
        const float y0 = frame.DisplayPos.y + static_cast<float>(box.y0);
        const float x1 = frame.DisplayPos.x + static_cast<float>(box.x1);
        const float y1 = frame.DisplayPos.y + static_cast<float>(box.y1);
        ImDrawCmd cmd;
        cmd.ClipRect = ImVec4(x0, y0, x1, y1);
        cmd.TextureId = atlas->TexID;
        cmd.VtxOffset = static_cast<unsigned>(out.VtxBuffer.Size);
        cmd.IdxOffset = static_cast<unsigned>(out.IdxBuffer.Size);
        cmd.ElemCount = 6;
        out.CmdBuffer.push_back(cmd);
        for (const ImVec2& corner : {ImVec2(x0, y0), ImVec2(x1, y0), ImVec2(x1, y1), ImVec2(x0, y1)})
            out.VtxBuffer.push_back(ImDrawVert{corner, uv, colour});
        for (ImDrawIdx i : {0, 1, 2, 0, 2, 3}) out.IdxBuffer.push_back(i);
    }
    return out.CmdBuffer.Size > 0;
}

void PartialRedraw::draw(const ImDrawData& frame, std::span<const ImTextureID> updated,
                         ClearColour background, std::span<const ImTextureID> opaque) {
    DrawnFrame drawn = record_frame(frame, updated, &previous_);
    // Clip rectangles are rewritten in whole pixels, which only a scale of one keeps exact.
    const bool unit_scale = frame.FramebufferScale.x == 1.0f && frame.FramebufferScale.y == 1.0f;
    if (!unit_scale) drawn.opaque = true;
    const std::vector<PixelBox> damage = frame_damage(previous_, drawn);
    const std::vector<DrawBox> boxes =
        split_by_covers(disjoint_boxes(damage), opaque_covers(frame, drawn, opaque));
    if (!boxes.empty()) {
        draw_boxes(frame, drawn, boxes, background);
        // The back buffer holds the whole frame, so a box may show more than was drawn.
        for (const PixelBox& box : boxes_to_show(damage)) show_(box, drawn.height);
    }
    previous_ = std::move(drawn);
}

// The boxes do not overlap, so one pass draws them all: per list, the triangles
// reaching each box in their order (from its cover on), scissored to it. Each
// list's vertices then reach the GPU once a frame, not once a box.
void PartialRedraw::draw_boxes(const ImDrawData& frame, const DrawnFrame& drawn,
                               std::span<const DrawBox> boxes, ClearColour background) {
    if (drawn.opaque) {
        glClearColor(background.r, background.g, background.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Not followed triangle by triangle: every command, scissored to the box.
        // (Only the whole framebuffer is ever asked for here.)
        ImGui_ImplOpenGL3_RenderDrawData(const_cast<ImDrawData*>(&frame));
        return;
    }
    while (scratch_.size() < drawn.lists.size()) scratch_.push_back(IM_NEW(ImDrawList)(nullptr));
    std::vector<ImDrawList*> lists;
    const bool grounded = fill_ground(frame, boxes, background);
    if (grounded) lists.push_back(ground_);
    for (std::size_t n = 0; n < drawn.lists.size(); ++n) {
        const ImDrawList& source = *frame.CmdLists[n];
        ImDrawList& out = *scratch_[n];
        out.CmdBuffer.resize(0);
        out.IdxBuffer.resize(0);
        const std::vector<DrawnTriangle>& triangles = drawn.lists[n].triangles();
        for (const DrawBox& part : boxes) {
            if (n < part.list) continue;
            const PixelBox& box = part.box;
            int command = -1;
            for (std::size_t i = n == part.list ? part.triangle : 0; i < triangles.size(); ++i) {
                const DrawnTriangle& t = triangles[i];
                if (intersect(t.box, box).empty()) continue;
                if (static_cast<int>(t.command) != command) {
                    command = static_cast<int>(t.command);
                    const ImDrawCmd& from = source.CmdBuffer[command];
                    const PixelBox clip = intersect(scissor_box(from.ClipRect, frame), box);
                    ImDrawCmd cmd = from;
                    // Whole pixels: the backend's rounding gives back exactly this box.
                    cmd.ClipRect = ImVec4(frame.DisplayPos.x + static_cast<float>(clip.x0),
                                          frame.DisplayPos.y + static_cast<float>(clip.y0),
                                          frame.DisplayPos.x + static_cast<float>(clip.x1),
                                          frame.DisplayPos.y + static_cast<float>(clip.y1));
                    cmd.IdxOffset = static_cast<unsigned>(out.IdxBuffer.Size);
                    cmd.ElemCount = 0;
                    out.CmdBuffer.push_back(cmd);
                }
                for (unsigned i = 0; i < 3; ++i)
                    out.IdxBuffer.push_back(source.IdxBuffer[static_cast<int>(t.first_index + i)]);
                out.CmdBuffer.back().ElemCount += 3;
            }
        }
        if (out.CmdBuffer.Size == 0) continue;
        // The vertices are lent for the draw and given back.
        out.VtxBuffer.swap(frame.CmdLists[n]->VtxBuffer);
        lists.push_back(&out);
    }
    ImDrawData part = frame;
    part.CmdLists = lists.data();
    part.CmdListsCount = static_cast<int>(lists.size());
    ImGui_ImplOpenGL3_RenderDrawData(&part);
    for (std::size_t n = 0, used = grounded ? 1 : 0; n < drawn.lists.size() && used < lists.size(); ++n) {
        if (scratch_[n] != lists[used]) continue;
        scratch_[n]->VtxBuffer.swap(frame.CmdLists[n]->VtxBuffer);
        ++used;
    }
}

} // namespace kestrane
