// The gains window driven headless with a real ImGui context and mouse input.
#include "gui/app/level_controls.h"
#include "gui/view/fonts.h"
#include "gui/view/panels.h"
#include "helpers/headless_imgui.h"
#include "helpers/panels_probe.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

namespace kestrane {
namespace {

// Must match the title draw_gains_window uses, because the window is found by this name.
constexpr const char* kTitle = "Réglages Gains & Niveaux";

class GainsWindow : public ::testing::Test {
  protected:
    test_support::HeadlessImGui imgui_;

    // The probe is made from app_ before any frame; the tests drain it after the frames they
    // check, and an empty result means nothing was queued.
    void SetUp() override {
        probe_.emplace(app_);
        app_.show_gains_window = true;
        // An hour in the past, so a test can tell whether drawing refreshed the stamp: the
        // disconnected drag expects it within the last minute, the click on the stored value
        // expects it unchanged.
        app_.last_user_action = Clock::now() - std::chrono::hours(1);
    }

    // Mouse state is written before NewFrame, where ImGui reads it; the position is pinned every
    // frame so coordinates from first_track stay valid across frames.
    void frame(ImVec2 mouse, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(40, 40), ImGuiCond_Always);
        draw_gains_window(app_);
        ImGui::Render();
    }

    std::vector<RadioCommand> drain() { return probe_->drain(); }

    // The first row's track, from the window's content region: the label row at
    // 11 points, 2 points of space, then 14 points of track.
    struct Track {
        float left, right, middle_y;
    };
    // Derived from the window's layout after a frame rather than from screen constants, so it
    // follows the font's real height; middle_y lies 7 points into the 14-point track.
    Track first_track() {
        ImGuiWindow* window = ImGui::FindWindowByName(kTitle);
        EXPECT_NE(window, nullptr);
        // An empty Track after the recorded failure keeps the caller from reading through a null
        // window.
        if (!window) return {};
        const float top = window->DC.CursorStartPos.y + font_at(11, true)->FontSize + 2.0f;
        return {window->DC.CursorStartPos.x, window->ContentRegionRect.Max.x, top + 7.0f};
    }

    AppState app_;
    std::optional<test_support::CommandProbe> probe_;
};

TEST_F(GainsWindow, DragQueuesOneCommandPerChangedFrameCarryingThatFramesValue) {
    app_.radio.af_gain = 60;
    frame(ImVec2(-100, -100), false); // layout
    // A second idle frame, so first_track reads a layout that has settled after the window first
    // appeared.
    frame(ImVec2(-100, -100), false);
    const Track track = first_track();
    // At least 200 points of track at 17-point steps gives more than ten changed frames, which the
    // later size check needs.
    ASSERT_GT(track.right - track.left, 200.0f);

    // Press at the left edge, drag past the right edge in uneven steps, with a few
    // frames where the pointer rests.
    std::vector<float> xs = {track.left, track.left, track.left - 30.0f};
    for (float x = track.left + 3.0f; x < track.right + 40.0f; x += 17.0f) {
        xs.push_back(x);
        // A repeated x makes a frame where the value cannot change, and such a frame must queue
        // nothing.
        if (static_cast<int>(x) % 3 == 0) xs.push_back(x); // rest
    }
    xs.push_back(track.right + 40.0f);

    std::uint8_t before = app_.radio.af_gain;
    std::vector<std::uint8_t> sent_values;
    for (float x : xs) {
        frame(ImVec2(x, track.middle_y), true);
        const std::vector<RadioCommand> got = drain();
        // The stored level decides whether a command was due: after a change exactly one SetAfGain
        // with the new value, otherwise none.
        if (app_.radio.af_gain == before) {
            EXPECT_TRUE(got.empty()) << "x " << x;
        } else {
            ASSERT_EQ(got.size(), 1u) << "x " << x;
            EXPECT_EQ(got[0], RadioCommand{cmd::SetAfGain{app_.radio.af_gain}});
            sent_values.push_back(app_.radio.af_gain);
        }
        before = app_.radio.af_gain;
    }
    // Releasing the button ends the drag without another command, even with the pointer past the
    // edge.
    frame(ImVec2(track.right + 40.0f, track.middle_y), false);
    EXPECT_TRUE(drain().empty());

    ASSERT_GE(sent_values.size(), 10u);
    EXPECT_EQ(sent_values.front(), 0);  // the press at the left edge
    EXPECT_EQ(sent_values.back(), 255); // beyond the right edge during the drag
    // After the press the pointer only moves right, so the values sent must rise strictly; left -
    // 30 maps to 0, the same as the edge, and sends nothing.
    for (std::size_t i = 1; i < sent_values.size(); ++i) EXPECT_GT(sent_values[i], sent_values[i - 1]);
    // The other levels did not move.
    EXPECT_EQ(app_.radio.rf_gain, 255);
    EXPECT_EQ(app_.radio.squelch, 0);
}

TEST_F(GainsWindow, ClickOnTheStoredValueChangesNothingAndQueuesNothing) {
    app_.radio.af_gain = 128;
    frame(ImVec2(-100, -100), false);
    frame(ImVec2(-100, -100), false);
    const Track track = first_track();
    // The point where 128 sits on a track that spans 0 to 255: on a 255-point track this is left +
    // 128.
    const float x = track.left + (track.right - track.left) * 128.0f / 255.0f;
    const auto stamp = app_.last_user_action;
    // Hover, press and release come on separate frames, as they do in a real click.
    frame(ImVec2(x, track.middle_y), false);
    frame(ImVec2(x, track.middle_y), true);
    frame(ImVec2(x, track.middle_y), false);
    EXPECT_EQ(app_.radio.af_gain, 128);
    EXPECT_TRUE(drain().empty());
    // An unchanged level also leaves the activity stamp alone.
    EXPECT_EQ(app_.last_user_action, stamp);
}

TEST_F(GainsWindow, DisconnectedDragChangesOnlyTheLevel) {
    app_.link.connected = false;
    app_.radio.af_gain = 60;
    frame(ImVec2(-100, -100), false);
    frame(ImVec2(-100, -100), false);
    const Track track = first_track();
    // The right edge maps to 255, the top of the range.
    frame(ImVec2(track.right, track.middle_y), true); // the right edge itself
    frame(ImVec2(track.right, track.middle_y), false);
    EXPECT_EQ(app_.radio.af_gain, 255);
    // With no link nothing is queued, yet the stamp is still refreshed as it is for any change.
    EXPECT_TRUE(drain().empty());
    EXPECT_GT(app_.last_user_action, Clock::now() - std::chrono::minutes(1));
}

TEST_F(GainsWindow, NotDrawnWhileClosed) {
    app_.show_gains_window = false;
    frame(ImVec2(-100, -100), false);
    // The window was never drawn, so ImGui has no window of that name at all.
    EXPECT_EQ(ImGui::FindWindowByName(kTitle), nullptr);
}

} // namespace
} // namespace kestrane
