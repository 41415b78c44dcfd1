// What a frame changes, found from ImGui's draw data: frames drawn headless with
// ImGui's own widgets, recorded, and compared with the frame before.
#include "helpers/headless_imgui.h"
#include "render/frame_damage.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace kestrane {
namespace {

constexpr int kWidth = 400, kHeight = 300;

PixelBox box_of(ImVec2 min, ImVec2 max) {
    return {static_cast<int>(std::floor(min.x)), static_cast<int>(std::floor(min.y)),
            static_cast<int>(std::ceil(max.x)), static_cast<int>(std::ceil(max.y))};
}

PixelBox grown(PixelBox b, int by) {
    return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by};
}

bool inside(const PixelBox& inner, const PixelBox& outer) {
    return inner.empty() ||
           (inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1);
}

// Every pixel of `area` lies in one of the boxes.
bool covered(const std::vector<PixelBox>& boxes, const PixelBox& area) {
    for (int y = area.y0; y < area.y1; ++y)
        for (int x = area.x0; x < area.x1; ++x) {
            bool hit = false;
            for (const PixelBox& b : boxes) hit = hit || (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1);
            if (!hit) return false;
        }
    return true;
}

bool touches(const std::vector<PixelBox>& boxes, const PixelBox& area) {
    for (const PixelBox& b : boxes)
        if (!intersect(b, area).empty()) return true;
    return false;
}

class FrameDamage : public ::testing::Test {
  protected:
    test_support::HeadlessImGui imgui_{ImVec2(kWidth, kHeight), false};

    // One frame of `body`, recorded; the frames before let ImGui settle its layout.
    // Recorded as the window does, from the last frame recorded here (its unchanged
    // lists taken over), which must come to the same as reading every list again.
    DrawnFrame frame(const std::function<void()>& body, std::vector<ImTextureID> updated = {},
                     int settle = 0) {
        for (int i = 0; i <= settle; ++i) {
            ImGui::NewFrame();
            body();
            ImGui::Render();
        }
        const DrawnFrame fresh = record_frame(*ImGui::GetDrawData(), updated);
        DrawnFrame recorded = record_frame(*ImGui::GetDrawData(), updated, &last_);
        EXPECT_EQ(recorded.lists.size(), fresh.lists.size());
        for (std::size_t n = 0; n < std::min(recorded.lists.size(), fresh.lists.size()); ++n) {
            const DrawnList &kept = recorded.lists[n], &read = fresh.lists[n];
            const auto &a = kept.triangles(), &b = read.triangles();
            EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end(),
                                   [&](const auto& x, const auto& y) {
                                       return x.key == y.key && x.box == y.box &&
                                              samples_updated_texture(kept, x) ==
                                                  samples_updated_texture(read, y);
                                   }))
                << "list " << n;
        }
        last_ = recorded;
        return recorded;
    }
    DrawnFrame last_;

    // A tool window at `at` with three lines; the item rectangle of each is kept.
    void window(const char* name, ImVec2 at, const std::string& first, const std::string& middle,
                const std::string& last) {
        ImGui::SetNextWindowPos(at);
        ImGui::SetNextWindowSize(ImVec2(200, 150));
        ImGui::Begin(name);
        for (const std::string* line : {&first, &middle, &last}) {
            ImGui::TextUnformatted(line->c_str());
            lines_.push_back(box_of(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
        }
        ImGui::Image(reinterpret_cast<ImTextureID>(7), ImVec2(60, 20));
        image_ = box_of(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        window_ = box_of(ImGui::GetWindowPos(), ImVec2(ImGui::GetWindowPos().x + ImGui::GetWindowSize().x,
                                                       ImGui::GetWindowPos().y + ImGui::GetWindowSize().y));
        ImGui::End();
    }

    std::vector<PixelBox> lines_;
    PixelBox image_, window_;
};

TEST_F(FrameDamage, NothingChangedGivesNoBox) {
    auto body = [&] { window("Outils", ImVec2(20, 20), "Niveau 12", "Milieu", "Fin"); };
    const DrawnFrame before = frame(body, {}, 3);
    const DrawnFrame after = frame(body);
    EXPECT_TRUE(frame_damage(before, after).empty());
    EXPECT_FALSE(before.lists.empty());
}

// Texts changing in place, growing, shrinking; one line or two far apart: the
// boxes hold the changed text and leave the unchanged lines alone.
TEST_F(FrameDamage, ChangedTextGivesItsOwnBox) {
    struct Case {
        const char* what;
        std::string first_before, first_after, last_before, last_after;
    };
    const Case cases[] = {
        {"one digit", "Niveau 12", "Niveau 13", "Fin", "Fin"},
        {"longer text", "Niveau 9", "Niveau 10", "Fin", "Fin"},
        {"shorter text", "Niveau 100", "Niveau 7", "Fin", "Fin"},
        {"first and last lines", "Niveau 12", "Niveau 13", "Fin 1", "Fin 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines_.clear();
        const DrawnFrame before =
            frame([&] { window("Outils", ImVec2(20, 20), c.first_before, "Milieu", c.last_before); }, {}, 3);
        const std::vector<PixelBox> lines_before(lines_.end() - 3, lines_.end());
        const DrawnFrame after =
            frame([&] { window("Outils", ImVec2(20, 20), c.first_after, "Milieu", c.last_after); });
        const std::vector<PixelBox> lines_after(lines_.end() - 3, lines_.end());
        const std::vector<PixelBox> damage = frame_damage(before, after);
        ASSERT_FALSE(damage.empty());
        const bool last_changed = c.last_before != c.last_after;
        EXPECT_EQ(damage.size(), last_changed ? 2u : 1u);
        // Within the changed lines (their old and new places), a pixel or two around the glyphs.
        PixelBox allowed = unite(lines_before[0], lines_after[0]);
        for (const PixelBox& b : damage) {
            const PixelBox line =
                inside(b, grown(allowed, 2)) ? allowed : unite(lines_before[2], lines_after[2]);
            EXPECT_TRUE(inside(b, grown(line, 2))) << b.x0 << "," << b.y0 << " " << b.x1 << "," << b.y1;
        }
        // The middle line was drawn the same: no box reaches it.
        EXPECT_FALSE(touches(damage, grown(lines_after[1], -1)));
        // The changed glyphs are inside: the text's right part (the digits) at least.
        const PixelBox digits{lines_after[0].x1 - 6, lines_after[0].y0 + 2, lines_after[0].x1 - 1,
                              lines_after[0].y1 - 2};
        EXPECT_TRUE(covered(damage, digits));
    }
}

TEST_F(FrameDamage, MovedWindowDamagesBothPlaces) {
    frame([&] { window("Outils", ImVec2(20, 20), "a", "b", "c"); }, {}, 3);
    const DrawnFrame before = frame([&] { window("Outils", ImVec2(20, 20), "a", "b", "c"); });
    const PixelBox old_place = window_;
    const DrawnFrame after = frame([&] { window("Outils", ImVec2(150, 120), "a", "b", "c"); });
    const std::vector<PixelBox> damage = frame_damage(before, after);
    EXPECT_TRUE(covered(damage, old_place));
    EXPECT_TRUE(covered(damage, window_));
    // Nothing far from both (anti-aliased edges reach a pixel or so outside a window).
    for (const PixelBox& b : damage) EXPECT_TRUE(inside(b, grown(unite(old_place, window_), 4)));
}

TEST_F(FrameDamage, UpdatedTextureDamagesTheImageOnly) {
    auto body = [&] { window("Outils", ImVec2(20, 20), "a", "b", "c"); };
    const DrawnFrame before = frame(body, {}, 3);
    const DrawnFrame after = frame(body, {reinterpret_cast<ImTextureID>(7)});
    const std::vector<PixelBox> damage = frame_damage(before, after);
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_TRUE(covered(damage, image_));
    EXPECT_TRUE(inside(damage[0], grown(image_, 2)));
    // Another texture's update changes nothing here.
    EXPECT_TRUE(frame_damage(after, frame(body, {reinterpret_cast<ImTextureID>(8)})).empty());
}

TEST_F(FrameDamage, WindowBroughtToTheFrontDamagesWhereTheyOverlap) {
    PixelBox first, second;
    auto body = [&] {
        window("Un", ImVec2(20, 20), "a", "b", "c");
        first = window_;
        window("Deux", ImVec2(120, 80), "d", "e", "f");
        second = window_;
    };
    const DrawnFrame before = frame(body, {}, 3);
    ImGui::SetWindowFocus("Un");
    const DrawnFrame after = frame(body);
    const std::vector<PixelBox> damage = frame_damage(before, after);
    EXPECT_TRUE(covered(damage, intersect(first, second)));
}

TEST_F(FrameDamage, NewSizeOrAFrameNotFollowedIsDamagedWhole) {
    auto body = [&] { window("Outils", ImVec2(20, 20), "a", "b", "c"); };
    const DrawnFrame before = frame(body, {}, 3);
    ImGui::GetIO().DisplaySize = ImVec2(kWidth + 10, kHeight);
    const DrawnFrame wider = frame(body);
    EXPECT_EQ(frame_damage(before, wider), (std::vector<PixelBox>{{0, 0, kWidth + 10, kHeight}}));
    // No previous frame: everything.
    EXPECT_EQ(frame_damage(DrawnFrame{}, wider), (std::vector<PixelBox>{{0, 0, kWidth + 10, kHeight}}));
    DrawnFrame opaque = wider;
    opaque.opaque = true;
    EXPECT_EQ(frame_damage(wider, opaque), (std::vector<PixelBox>{{0, 0, kWidth + 10, kHeight}}));
}

// Draw data no frame should hold (an index past the vertices, coordinates that are
// not numbers or far off): recorded without reading out of bounds, and a frame
// that cannot be followed is redrawn whole.
TEST(RecordFrame, MalformedDrawDataIsRecordedSafely) {
    ImDrawList list(nullptr);
    list._OwnerName = "liste";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const ImVec2 pos : {ImVec2(10, 10), ImVec2(nan, 20), ImVec2(1e30f, -1e30f), ImVec2(30, 40)})
        list.VtxBuffer.push_back(ImDrawVert{pos, ImVec2(0, 0), 0xffffffff});
    for (const ImDrawIdx i : {0, 1, 2, 0, 2, 3, 0, 3, 9}) list.IdxBuffer.push_back(i);
    ImDrawCmd cmd;
    cmd.ClipRect = ImVec4(nan, 0, 1e30f, 100);
    cmd.ElemCount = 9;
    list.CmdBuffer.push_back(cmd);
    cmd.ClipRect = ImVec4(0, 0, 100, 100);
    cmd.IdxOffset = 3;
    cmd.ElemCount = 1000; // past the end of the indices
    list.CmdBuffer.push_back(cmd);
    ImDrawList* lists[] = {&list};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.DisplaySize = ImVec2(100, 100);
    data.FramebufferScale = ImVec2(1, 1);
    const DrawnFrame frame = record_frame(data);
    EXPECT_TRUE(frame.opaque) << "an index past the vertices";
    for (const DrawnTriangle& t : frame.lists[0].triangles())
        EXPECT_TRUE(inside(t.box, PixelBox{0, 0, 100, 100}));
    EXPECT_EQ(frame_damage(frame, frame), (std::vector<PixelBox>{{0, 0, 100, 100}}));
}

// The backend's own rounding of clip rectangles, fractions and edges included.
TEST(ScissorBox, RoundsAsTheOpenGlBackend) {
    ImDrawData frame;
    frame.DisplaySize = ImVec2(100, 50);
    frame.FramebufferScale = ImVec2(1, 1);
    struct Case {
        ImVec4 clip;
        PixelBox box;
    };
    const Case cases[] = {
        {{0, 0, 100, 50}, {0, 0, 100, 50}},
        {{10.5f, 5.5f, 20.7f, 9.2f},
         {10, 7, 20, 10}}, // (int)10.2 columns; rows (int)(50 - 9.2) = 40 and up, (int)3.7 of them
        {{-8192, -8192, 8192, 8192}, {0, 0, 100, 50}},
        {{30, 10, 30, 20}, {}},
        {{40, 10, 30, 20}, {}},
        {{90, 40, 120, 70}, {90, 40, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.clip.x << "," << c.clip.y << " " << c.clip.z << "," << c.clip.w);
        EXPECT_EQ(scissor_box(c.clip, frame), c.box);
    }
}

TEST(MergeBoxes, JoinsCloseBoxesThenTheCheapestPairs) {
    struct Case {
        const char* what;
        std::vector<PixelBox> in;
        std::size_t count;
    };
    const Case cases[] = {
        {"none", {}, 0},
        {"empty ones dropped", {{5, 5, 5, 9}, {0, 0, 0, 0}}, 0},
        {"overlapping", {{0, 0, 10, 10}, {5, 5, 15, 15}}, 1},
        {"a few pixels apart", {{0, 0, 10, 10}, {14, 0, 20, 10}}, 1},
        {"far apart", {{0, 0, 10, 10}, {200, 200, 210, 210}}, 2},
        {"six far apart",
         {{0, 0, 5, 5},
          {100, 0, 105, 5},
          {200, 0, 205, 5},
          {0, 100, 5, 105},
          {100, 100, 105, 105},
          {200, 100, 205, 105}},
         kMaxDamageBoxes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PixelBox> out = merge_boxes(c.in);
        EXPECT_EQ(out.size(), c.count);
        for (const PixelBox& b : c.in) EXPECT_TRUE(covered(out, b));
    }
}

TEST(BoxesToShow, JoinWhileTheAddedPixelsCostLessThanAShow) {
    struct Case {
        const char* what;
        std::vector<PixelBox> in;
        std::vector<PixelBox> out;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"one", {{3, 4, 20, 9}}, {{3, 4, 20, 9}}},
        // As the S-meter's bar and its reading damage them.
        {"two small ones in a row", {{536, 264, 555, 278}, {827, 278, 843, 289}}, {{536, 264, 843, 289}}},
        {"the added pixels at the limit", {{0, 0, 1, 1}, {1, 32768, 2, 32769}}, {{0, 0, 2, 32769}}},
        {"one inside the other", {{0, 0, 300, 300}, {10, 10, 20, 20}}, {{0, 0, 300, 300}}},
        {"just past it", {{0, 0, 10, 10}, {0, 6600, 10, 6610}}, {{0, 0, 10, 10}, {0, 6600, 10, 6610}}},
        {"far apart", {{0, 0, 10, 10}, {900, 700, 910, 710}}, {{0, 0, 10, 10}, {900, 700, 910, 710}}},
        {"the near pair joined, the far box kept",
         {{0, 0, 10, 10}, {1000, 800, 1010, 810}, {30, 0, 40, 10}},
         {{0, 0, 40, 10}, {1000, 800, 1010, 810}}},
        {"empty dropped", {{5, 5, 5, 9}, {1, 1, 4, 4}}, {{1, 1, 4, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(boxes_to_show(c.in), c.out);
    }
}

// The one-pass redraw needs boxes that share no pixel but cover the same ones:
// a pixel in two boxes would get its translucent triangles twice.
TEST(DisjointBoxes, CoverTheSamePixelsEachOnce) {
    struct Case {
        const char* what;
        std::vector<PixelBox> in;
    };
    const Case cases[] = {
        {"none", {}},
        {"apart", {{0, 0, 10, 10}, {20, 0, 30, 10}}},
        {"overlapping corners", {{0, 0, 10, 10}, {5, 5, 15, 15}}},
        {"one inside another", {{0, 0, 20, 20}, {5, 5, 10, 10}}},
        {"a cross", {{0, 8, 30, 12}, {13, 0, 17, 30}}},
        {"three over one spot", {{0, 0, 12, 12}, {6, 0, 18, 12}, {3, 6, 15, 20}}},
        {"the same twice", {{2, 2, 9, 9}, {2, 2, 9, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PixelBox> out = disjoint_boxes(c.in);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const auto holds = [&](const PixelBox& b) {
                    return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
                };
                const bool wanted = std::any_of(c.in.begin(), c.in.end(), holds);
                EXPECT_EQ(std::count_if(out.begin(), out.end(), holds), wanted ? 1 : 0) << x << "," << y;
            }
        for (const PixelBox& b : out) EXPECT_FALSE(b.empty());
    }
}

} // namespace
} // namespace kestrane
