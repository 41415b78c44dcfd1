// Where opaque pictures hide what is drawn before them: found in ImGui's draw data
// (headless), and the damaged boxes split so that only what lies over a picture is
// drawn there. The window tests check the pixels against whole frames.
#include "helpers/headless_imgui.h"
#include "render/opaque_cover.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace kestrane {
namespace {

// Each test draws into one headless ImGui window, records the frame and asks opaque_covers where
// images whose texture is listed as opaque hide what was drawn before them; each Cover found names
// a draw list, a triangle in the recorded frame and the whole pixels it hides. The fixture runs
// one full frame per call and keeps the recorded frame, so checks can look up each cover's
// triangle afterwards. The split test hands set boxes and covers to split_by_covers and walks a 64
// by 64 grid, checking that each pixel of the boxes falls in exactly one part, and that a part is
// covered exactly when a cover holds it and the split was worth making.
const ImTextureID kOpaque = reinterpret_cast<ImTextureID>(7);
const ImTextureID kOther = reinterpret_cast<ImTextureID>(8);
// Only kOpaque is listed, so images drawn with kOther serve as the case with no cover.
const ImTextureID kOpaqueTextures[] = {kOpaque};

class OpaqueCovers : public ::testing::Test {
  protected:
    test_support::HeadlessImGui imgui_{ImVec2(400, 300), false};

    // A full NewFrame and Render for each call, with the window set over the whole 400 by 300
    // display so the fixed image positions of the cases lie within its clip.
    std::vector<Cover> covers(const std::function<void(ImDrawList&)>& draw) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("Fenêtre");
        draw(*ImGui::GetWindowDrawList());
        ImGui::End();
        ImGui::Render();
        const ImDrawData& frame = *ImGui::GetDrawData();
        // Kept after returning, because each Cover's list and triangle are indices into this
        // recorded frame, read by the checks.
        drawn_ = record_frame(frame);
        return opaque_covers(frame, drawn_, kOpaqueTextures);
    }
    DrawnFrame drawn_;
};

TEST_F(OpaqueCovers, AnOpaqueImageCoversTheWholePixelsInsideItsClip) {
    struct Case {
        const char* what;
        std::function<void(ImDrawList&)> draw;
        std::vector<PixelBox> expected;
    };
    const Case cases[] = {
        {"an image on whole pixels",
         [](ImDrawList& d) { d.AddImage(kOpaque, ImVec2(20, 30), ImVec2(120, 80)); },
         {{20, 30, 120, 80}}},
        {"on fractions: the pixels wholly inside",
         [](ImDrawList& d) { d.AddImage(kOpaque, ImVec2(20.5f, 30.2f), ImVec2(120.4f, 80.8f)); },
         {{21, 31, 120, 80}}},
        {"cut by its clip",
         [](ImDrawList& d) {
             // A clip from x 50 down to y 60 trims the 20..120 by 30..80 image to {50, 30, 120,
             // 60}.
             d.PushClipRect(ImVec2(50, 0), ImVec2(400, 60), false);
             d.AddImage(kOpaque, ImVec2(20, 30), ImVec2(120, 80));
             d.PopClipRect();
         },
         {{50, 30, 120, 60}}},
        {"two, in drawing order",
         [](ImDrawList& d) {
             d.AddImage(kOpaque, ImVec2(20, 30), ImVec2(120, 80));
             d.AddRectFilled(ImVec2(0, 0), ImVec2(10, 10), IM_COL32_WHITE);
             // UVs shifted by 0.3 still give a cover, and the white rectangle drawn between the
             // two images does not stop the second one from counting.
             d.AddImage(kOpaque, ImVec2(200, 30), ImVec2(220, 40), ImVec2(0, 0.3f), ImVec2(1, 1.3f));
         },
         {{20, 30, 120, 80}, {200, 30, 220, 40}}},
        {"another texture", [](ImDrawList& d) { d.AddImage(kOther, ImVec2(20, 30), ImVec2(120, 80)); }, {}},
        {"tinted see-through",
         [](ImDrawList& d) {
             // Alpha 254 in the tint lets what lies under the image show through, so no cover.
             d.AddImage(kOpaque, ImVec2(20, 30), ImVec2(120, 80), {0, 0}, {1, 1},
                        IM_COL32(255, 255, 255, 254));
         },
         {}},
        {"rounded",
         [](ImDrawList& d) {
             // Rounded corners leave the rectangle's corner pixels partly uncovered, so the image
             // gives no cover.
             d.AddImageRounded(kOpaque, ImVec2(20, 30), ImVec2(120, 80), {0, 0}, {1, 1}, IM_COL32_WHITE,
                               6.0f);
         },
         {}},
        {"a slanted quad",
         [](ImDrawList& d) {
             d.AddImageQuad(kOpaque, ImVec2(20, 30), ImVec2(120, 35), ImVec2(120, 80), ImVec2(20, 80));
         },
         {}},
        {"thinner than a pixel",
         [](ImDrawList& d) { d.AddImage(kOpaque, ImVec2(20.2f, 30), ImVec2(20.9f, 80)); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Cover> found = covers(c.draw);
        std::vector<PixelBox> boxes;
        for (const Cover& cover : found) boxes.push_back(cover.box);
        EXPECT_EQ(boxes, c.expected);
        // From its own first triangle on: what comes after it is drawn over it.
        for (const Cover& cover : found) {
            // at() throws on an index outside the recorded frame, so a bad cover fails the test
            // instead of reading out of bounds.
            const DrawnTriangle& t = drawn_.lists.at(cover.list).triangles().at(cover.triangle);
            EXPECT_EQ(ImGui::GetDrawData()->CmdLists[cover.list]->CmdBuffer[t.command].TextureId, kOpaque);
        }
    }
}

// Every pixel of the boxes once, and a pixel under a cover drawn from the last one over it.
TEST(SplitByCovers, DrawsUnderACoverOnlyFromTheLastCoverOn) {
    // Cover b comes later than a, so it is on top where they overlap, at 30..50 on both axes.
    const Cover a{2, 10, {10, 10, 50, 50}};
    const Cover b{3, 4, {30, 30, 60, 60}};
    struct Case {
        const char* what;
        std::vector<PixelBox> boxes;
        std::vector<Cover> covers;
        // Pixels a cover holds within the box; below this count the box is not split for that
        // cover.
        long long smallest;
    };
    const Case cases[] = {
        {"no cover", {{0, 0, 20, 20}}, {}, 1},
        {"inside a cover", {{20, 20, 30, 30}}, {a}, 1},
        {"across a cover's edge", {{0, 0, 30, 30}}, {a}, 1},
        {"two covers, the later on top", {{0, 0, 64, 64}}, {a, b}, 1},
        {"several boxes", {{0, 0, 15, 64}, {15, 0, 64, 20}, {40, 40, 64, 64}}, {a, b}, 1},
        {"too little under the cover to split", {{0, 0, 12, 12}}, {a}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<DrawBox> parts = split_by_covers(c.boxes, c.covers, c.smallest);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                auto holds = [&](const PixelBox& box) {
                    return x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
                };
                const bool wanted = std::any_of(c.boxes.begin(), c.boxes.end(), holds);
                std::vector<const DrawBox*> in;
                for (const DrawBox& p : parts)
                    if (holds(p.box)) in.push_back(&p);
                // An assert, since in[0] is read below and a pixel in no part would leave it
                // empty.
                ASSERT_EQ(in.size(), wanted ? 1u : 0u) << x << "," << y;
                if (!wanted) continue;
                // The last cover holding this pixel, if the split was worth it.
                const Cover* over = nullptr;
                for (const Cover& cover : c.covers)
                    if (holds(cover.box)) over = &cover;
                // (The only cover smaller than its case's `smallest` has 4 pixels in the box.)
                const bool split = over && c.smallest <= 4;
                EXPECT_EQ(in[0]->covered(), split) << x << "," << y;
                if (split) {
                    // A covered part starts drawing at the triangle of the last cover over it.
                    EXPECT_EQ(std::pair(in[0]->list, in[0]->triangle), std::pair(over->list, over->triangle))
                        << x << "," << y;
                }
            }
        for (const DrawBox& p : parts) EXPECT_FALSE(p.box.empty());
    }
}

} // namespace
} // namespace kestrane
