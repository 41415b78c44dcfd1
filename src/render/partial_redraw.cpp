#include "partial_redraw.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <backends/imgui_impl_opengl3.h>

#include <utility>

namespace kestrane {

PartialRedraw::~PartialRedraw() {
    for (ImDrawList* list : scratch_) IM_DELETE(list);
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
        glViewport(0, 0, drawn.width, drawn.height);
        glClearColor(background.r, background.g, background.b, 1.0f);
        glEnable(GL_SCISSOR_TEST);
        for (const DrawBox& part : boxes) {
            if (part.covered()) continue; // the cover replaces every pixel
            const PixelBox& box = part.box;
            glScissor(box.x0, drawn.height - box.y1, box.x1 - box.x0, box.y1 - box.y0);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        draw_boxes(frame, drawn, boxes);
        glDisable(GL_SCISSOR_TEST);
        // The back buffer holds the whole frame, so a box may show more than was drawn.
        for (const PixelBox& box : boxes_to_show(damage)) show_(box, drawn.height);
    }
    previous_ = std::move(drawn);
}

// The boxes do not overlap, so one pass draws them all: per list, the triangles
// reaching each box in their order (from its cover on), scissored to it. Each
// list's vertices then reach the GPU once a frame, not once a box.
void PartialRedraw::draw_boxes(const ImDrawData& frame, const DrawnFrame& drawn,
                               std::span<const DrawBox> boxes) {
    if (drawn.opaque) {
        // Not followed triangle by triangle: every command, scissored to the box.
        // (Only the whole framebuffer is ever asked for here.)
        ImGui_ImplOpenGL3_RenderDrawData(const_cast<ImDrawData*>(&frame));
        return;
    }
    while (scratch_.size() < drawn.lists.size()) scratch_.push_back(IM_NEW(ImDrawList)(nullptr));
    std::vector<ImDrawList*> lists;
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
    for (std::size_t n = 0, used = 0; n < drawn.lists.size() && used < lists.size(); ++n) {
        if (scratch_[n] != lists[used]) continue;
        scratch_[n]->VtxBuffer.swap(frame.CmdLists[n]->VtxBuffer);
        ++used;
    }
}

} // namespace kestrane
