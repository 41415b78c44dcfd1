// The VFO card and the keyboard shortcuts driven headless by real mouse and key
// input: clicks land on the widgets the operator sees.
#include "gui/view/fonts.h"
#include "gui/view/panels.h"
#include "helpers/headless_imgui.h"
#include "helpers/panels_probe.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrane {
namespace {

using Commands = std::vector<RadioCommand>;

// The slot in io.KeysDown that SetUp maps ImGuiKey_Space to; the tests press and release Space by
// writing to it.
constexpr int kSpaceKey = 32;
// Used as the window width, as the right bound of locate's grid walk and, plus 100, as a point off
// the card.
constexpr float kCardWidth = 420.0f;

// Each frame() draws the VFO card and then runs the shortcut handler, so one frame covers both the
// mouse path and the keyboard path.
class VfoCard : public ::testing::Test {
  protected:
    test_support::HeadlessImGui imgui_;

    void SetUp() override {
        ImGui::GetIO().KeyMap[ImGuiKey_Space] = kSpaceKey;

        probe_.emplace(app);
        app.last_user_action = Clock::now() - std::chrono::hours(1);
    }

    Commands drain() { return probe_->drain(); }

    // One frame of the card in a fixed window, with the pointer at `mouse`.
    void frame(ImVec2 mouse, bool button_down = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = button_down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kCardWidth, 880));
        ImGui::Begin("card", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoDecoration);
        ImGuiContext& g = *GImGui;
        const int colours = g.ColorStack.Size, vars = g.StyleVarStack.Size, fonts = g.FontStack.Size;
        // The stack sizes are taken around draw_vfo_card alone, so any push the card leaves
        // unpopped fails that frame.
        draw_vfo_card(app);
        EXPECT_EQ(g.ColorStack.Size, colours);
        EXPECT_EQ(g.StyleVarStack.Size, vars);
        EXPECT_EQ(g.FontStack.Size, fonts);
        // The hover is read inside the window before End and stored before handle_shortcuts runs,
        // so the shortcuts see this frame's hover; the wheel and Space tests rely on this order.
        app.vfo_hovered = ImGui::IsWindowHovered();
        ImGui::End();
        // Shortcuts run after End, outside any window.
        handle_shortcuts(app);
        ImGui::Render();
    }

    // The id a widget of the card gets, as seen from inside the window.
    ImGuiID id_of(const char* label, std::optional<int> push = std::nullopt) {
        // A throwaway frame that begins the same window name rebuilds its ID stack; `push` stands
        // for the PushID the card puts around an indexed widget, such as the digit number.
        ImGui::NewFrame();
        ImGui::Begin("card");
        if (push) ImGui::PushID(*push);
        const ImGuiID id = ImGui::GetID(label);
        if (push) ImGui::PopID();
        ImGui::End();
        ImGui::Render();
        return id;
    }

    // Where the pointer hovers the widget `id`: a grid walk over the card.
    std::optional<ImVec2> locate(ImGuiID id) {
        // One frame for each grid point, 6 points across and 4 down, up to y 700; HoveredId is
        // read after each frame, so the first point that hovers `id` is returned, or nullopt if
        // none does.
        for (float y = 4; y < 700; y += 4)
            for (float x = 4; x < kCardWidth; x += 6) {
                frame(ImVec2(x, y));
                if (GImGui->HoveredId == id) return ImVec2(x, y);
            }
        return std::nullopt;
    }

    // A press, then a release on the next frame at the same point: ImGui counts the click on the
    // release over the pressed item.
    void click(ImVec2 at) {
        frame(at, true);
        frame(at, false);
    }

    AppState app;
    std::optional<test_support::CommandProbe> probe_;
};

// Digit 0 is the 10 MHz place and digit 7 the 1 Hz place, i.e. step = 10^(7 - index): 10^7 =
// 10000000 for the first digit, 10^0 = 1 for the last.
TEST_F(VfoCard, ClickOnTheFirstDigitMakesTheStepTenMegahertz) {
    const auto at = locate(id_of("##digit", 0));
    ASSERT_TRUE(at);
    click(*at);
    EXPECT_EQ(app.vfo_step, 10000000u);
    const auto last = locate(id_of("##digit", 7));
    ASSERT_TRUE(last);
    EXPECT_GT(last->x, at->x);
    click(*last);
    EXPECT_EQ(app.vfo_step, 1u);
    // Choosing a step stays inside the app; no radio command results.
    EXPECT_TRUE(drain().empty());
}

TEST_F(VfoCard, SplitAndTheVfoButtonsAct) {
    const auto split = locate(id_of("SPLIT"));
    ASSERT_TRUE(split);
    click(*split);
    EXPECT_TRUE(app.radio.split);

    // Set before activating B, so the switch shows as the active frequency becoming 21.2 MHz.
    app.radio.vfo[1].hz = 21200000;
    const auto activate_b = locate(id_of("Activer##vfo_b"));
    ASSERT_TRUE(activate_b);
    click(*activate_b);
    EXPECT_EQ(app.radio.active_vfo, 1);
    EXPECT_EQ(app.radio.active().hz, 21200000u);

    const auto swap = locate(id_of("A / B"));
    ASSERT_TRUE(swap);
    click(*swap);
    EXPECT_EQ(app.radio.active_vfo, 0);
    // One command per button, in click order: split on, select B, then select A after the swap.
    EXPECT_EQ(drain(), (Commands{cmd::SetSplit{true}, cmd::SelectVfo{1}, cmd::SelectVfo{0}}));
}

TEST_F(VfoCard, DraggingTheKnobTunes) {
    const auto knob = locate(id_of("##knob"));
    ASSERT_TRUE(knob);
    // With a 1000 Hz step, the 12 points of drag below make two steps at 6 points each: 14074000 +
    // 2 x 1000 = 14076000.
    app.vfo_step = 1000;
    frame(*knob, true);
    frame(ImVec2(knob->x + 12, knob->y), true); // 12 points right: two steps
    frame(ImVec2(knob->x + 12, knob->y), false);
    EXPECT_EQ(app.radio.active().hz, 14076000u);
    // knob_drag holds the drag counted in steps, 12 / 6 = 2.
    EXPECT_FLOAT_EQ(app.knob_drag, 2.0f);
    // The one frame that moves queues a single SetFrequency carrying the final value.
    EXPECT_EQ(drain(), (Commands{cmd::SetFrequency{14076000}}));
}

TEST_F(VfoCard, WheelOverTheCardTunes) {
    // A first frame, so the card window exists under the pointer when the next NewFrame decides
    // what is hovered.
    frame(ImVec2(100, 100));
    ImGui::GetIO().MouseWheel = 1.0f;
    frame(ImVec2(100, 100));
    // One notch up adds 10 Hz to the 14074000 the card starts at.
    EXPECT_EQ(app.radio.active().hz, 14074010u);
    // Moving off first clears the hover before the wheel is set again.
    frame(ImVec2(kCardWidth + 100, 100)); // off the card: the wheel does nothing
    ImGui::GetIO().MouseWheel = 1.0f;
    frame(ImVec2(kCardWidth + 100, 100));
    EXPECT_EQ(app.radio.active().hz, 14074010u);
}

TEST_F(VfoCard, HeldSpaceWithLockTogglesOnceDespiteRepeat) {
    // With the lock, Space toggles: the release must not unkey, and the repeats while the key is
    // held must not toggle it back and forth.
    app.tx_lock = true;
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[kSpaceKey] = true;
    for (int i = 0; i < 120; ++i) frame(ImVec2(600, 400)); // two seconds held: the key repeats
    io.KeysDown[kSpaceKey] = false;
    frame(ImVec2(600, 400));
    EXPECT_TRUE(app.radio.transmitting);
    // One SetPtt for all 120 held frames.
    EXPECT_EQ(drain(), (Commands{cmd::SetPtt{true}}));
}

TEST_F(VfoCard, PushToTalkReleaseOutsideTheWindowUnkeys) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[kSpaceKey] = true;
    // Without the lock, Space is push-to-talk: keyed while held.
    frame(ImVec2(600, 400));
    EXPECT_TRUE(app.radio.transmitting);
    frame(ImVec2(-FLT_MAX, -FLT_MAX)); // the pointer left the window
    EXPECT_TRUE(app.radio.transmitting);
    io.KeysDown[kSpaceKey] = false;
    // The release unkeys wherever the pointer is, so losing the pointer mid-transmission cannot
    // leave the radio keyed.
    frame(ImVec2(-FLT_MAX, -FLT_MAX));
    EXPECT_FALSE(app.radio.transmitting);
    EXPECT_EQ(drain(), (Commands{cmd::SetPtt{true}, cmd::SetPtt{false}}));

    // A press from outside the window does nothing.
    io.KeysDown[kSpaceKey] = true;
    // x 1400 is the point this test treats as outside, while 600 above counted as inside.
    frame(ImVec2(1400, 400));
    EXPECT_FALSE(app.radio.transmitting);
}

// --- What the frame paints, read back from the card's draw list ---

bool painted_in(const ImDrawVert& v, Rgb c, int tolerance = 0) {
    // Compares by adding the tolerance on both sides, so no unsigned subtraction can wrap below
    // zero when a channel is small.
    const auto near = [tolerance](unsigned got, unsigned want) {
        return got + tolerance >= want && got <= want + tolerance;
    };
    // Only fully opaque vertices count, which leaves out the transparent fringe that ImGui's
    // anti-aliasing adds around shapes.
    const ImU32 col = v.col;
    return (col >> IM_COL32_A_SHIFT & 0xFF) == 255 && near(col >> IM_COL32_R_SHIFT & 0xFF, c.r) &&
           near(col >> IM_COL32_G_SHIFT & 0xFF, c.g) && near(col >> IM_COL32_B_SHIFT & 0xFF, c.b);
}

// How many vertices carry a colour, and their vertical span; with no match, top stays at FLT_MAX,
// above bottom at -FLT_MAX.
struct Extent {
    int count = 0;
    float top = FLT_MAX, bottom = -FLT_MAX;
};

Extent extent_of(const std::vector<ImDrawVert>& vertices, Rgb c, int tolerance = 0) {
    Extent e;
    for (const ImDrawVert& v : vertices)
        if (painted_in(v, c, tolerance)) {
            ++e.count;
            e.top = std::min(e.top, v.pos.y);
            e.bottom = std::max(e.bottom, v.pos.y);
        }
    return e;
}

// A copy of the card window's whole vertex buffer from the last rendered frame; the window must
// already have been drawn.
std::vector<ImDrawVert> card_vertices() {
    const ImDrawList* list = ImGui::FindWindowByName("card")->DrawList;
    return {list->VtxBuffer.begin(), list->VtxBuffer.end()};
}

// The shades the coloured button is expected to paint: the accent for a selected key, the grey
// face, the shadow, the bevel at rest and pressed, and the outline.
constexpr Rgb kAccent{229, 57, 53};
constexpr Rgb kFace{50, 50, 55};
constexpr Rgb kShadow{15, 15, 18};
constexpr Rgb kBevelRest{90, 90, 95};
constexpr Rgb kBevelDown{10, 10, 12};
constexpr Rgb kOutline{30, 30, 35};
// The grey face under the premultiplied RGBA(69, 69, 69, 15): 69 + 50 x 240/255, 69 + 55 x 240/255.
constexpr Rgb kHoveredFace{116, 116, 121};

// What one key_frame call saw: the button's return value, its item rectangle and the card's
// vertices.
struct KeyFrame {
    bool clicked = false;
    ImVec2 min, max;
    std::vector<ImDrawVert> vertices;
};

// Draws a lone 120 x 22 button at screen point 40,40, so it covers x 40 to 160 and y 40 to 62.
KeyFrame key_frame(bool selected, ImVec2 mouse, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kCardWidth, 200));
    ImGui::Begin("card", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoDecoration);
    ImGui::SetCursorScreenPos(ImVec2(40, 40));
    KeyFrame key;
    key.clicked = coloured_button("CLÉ##key", selected, kAccent, 120, 22);
    key.min = ImGui::GetItemRectMin();
    key.max = ImGui::GetItemRectMax();
    ImGui::End();
    ImGui::Render();
    key.vertices = card_vertices();
    return key;
}

TEST_F(VfoCard, ColouredButtonPaintsShadowFaceBevelAndOutline) {
    // centre is the middle of that area: 40 + 120 / 2 = 100, 40 + 22 / 2 = 51.
    const ImVec2 away(-FLT_MAX, -FLT_MAX), centre(100, 51);

    const KeyFrame rest = key_frame(false, away, false);
    EXPECT_FLOAT_EQ(rest.max.x - rest.min.x, 120.0f);
    EXPECT_FLOAT_EQ(rest.max.y - rest.min.y, 22.0f);
    const Extent face = extent_of(rest.vertices, kFace), shadow = extent_of(rest.vertices, kShadow);
    ASSERT_GT(face.count, 0);
    ASSERT_GT(shadow.count, 0);
    EXPECT_NEAR(face.top, rest.min.y, 1.0f); // the face is the area itself
    EXPECT_NEAR(face.bottom, rest.max.y, 1.0f);
    EXPECT_NEAR(shadow.bottom - face.bottom, 1.5f, 0.05f); // the shadow shows 1.5 below
    EXPECT_GT(extent_of(rest.vertices, kBevelRest).count, 0);
    EXPECT_GT(extent_of(rest.vertices, kOutline).count, 0);
    EXPECT_EQ(extent_of(rest.vertices, kBevelDown).count, 0);
    EXPECT_EQ(extent_of(rest.vertices, kAccent).count, 0); // the accent is for the selected key only

    const KeyFrame selected = key_frame(true, away, false);
    const Extent lit = extent_of(selected.vertices, kAccent);
    ASSERT_GT(lit.count, 0);
    // A selected key shows the accent in place of the grey face.
    EXPECT_EQ(extent_of(selected.vertices, kFace).count, 0);
    EXPECT_NEAR(lit.top - face.top, 1.0f, 0.05f); // pushed in by one point
    // The face moved down by 1 point while the shadow stayed put, so the 1.5 visible below at rest
    // shrinks to 0.5.
    EXPECT_NEAR(extent_of(selected.vertices, kShadow).bottom - lit.bottom, 0.5f, 0.05f);
    EXPECT_GT(extent_of(selected.vertices, kBevelDown).count, 0);
    EXPECT_EQ(extent_of(selected.vertices, kBevelRest).count, 0);

    // Hovered: the grey face brightens; a selected key does not.
    const KeyFrame hovered = key_frame(false, centre, false);
    // A tolerance of 1 absorbs the rounding of the brightening blend.
    EXPECT_GT(extent_of(hovered.vertices, kHoveredFace, 1).count, 0);
    EXPECT_EQ(extent_of(hovered.vertices, kFace).count, 0);
    EXPECT_GT(extent_of(hovered.vertices, Rgb{153, 153, 158}, 1).count, 0); // the resting bevel, brightened
    EXPECT_GT(extent_of(key_frame(true, centre, false).vertices, kAccent).count, 0);

    // Pressed: pushed in with the dark bevel; the release over it is the click.
    const KeyFrame pressed = key_frame(false, centre, true);
    // The pointer is still over the pressed key, so its face takes the hovered shade, moved down
    // by one point.
    EXPECT_NEAR(extent_of(pressed.vertices, kHoveredFace, 1).top - face.top, 1.0f, 0.05f);
    // The brightening covers the bevel too: 69 + 10 x 240/255, 69 + 12 x 240/255.
    EXPECT_GT(extent_of(pressed.vertices, Rgb{78, 78, 80}, 1).count, 0);
    EXPECT_EQ(extent_of(pressed.vertices, Rgb{153, 153, 158}, 1).count, 0);
    // The press frame is not yet a click; the next frame, released over the key, returns true.
    EXPECT_FALSE(pressed.clicked);
    EXPECT_TRUE(key_frame(false, centre, false).clicked);
}

TEST_F(VfoCard, SqueezedColouredButtonDoesNotTripImGui) {
    // The calls run in a child process, which exits with code 0 only if zero, negative and NaN
    // sizes all pass through coloured_button without an ImGui assertion ending it.
    EXPECT_EXIT(
        {
            ImGui::NewFrame();
            ImGui::Begin("card");
            coloured_button("0##a", false, kAccent, 0.0f, 0.0f);
            coloured_button("-##b", true, kAccent, -5.0f, 22.0f);
            coloured_button("?##c", false, kAccent, NAN, NAN);
            ImGui::End();
            ImGui::Render();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The colours of the digit row's glyphs, left to right: eight digits and two dots.
std::vector<char> digit_row(const std::vector<ImDrawVert>& vertices) {
    // kBlink is the dim shade the cursor digit takes in the off phase of its blink.
    constexpr Rgb kDigit{120, 255, 180}, kCursor{255, 235, 59}, kBlink{30, 45, 35};
    std::vector<char> row;
    std::size_t in_glyph = 0;
    for (const ImDrawVert& v : vertices) {
        const char kind = painted_in(v, kDigit)    ? 'g'
                          : painted_in(v, kCursor) ? 'Y'
                          : painted_in(v, kBlink)  ? 'b'
                                                   : 0;
        if (!kind) continue;
        // Every fourth matching vertex starts a glyph; the other three must share its colour,
        // otherwise the expectation fails.
        if (in_glyph++ % 4 == 0)
            row.push_back(kind); // a glyph is one quad of four vertices
        else
            EXPECT_EQ(row.back(), kind);
    }
    return row;
}

TEST_F(VfoCard, CursorDigitIsYellowAndBlinksOnlyWhileHovered) {
    const ImVec2 away(-FLT_MAX, -FLT_MAX);
    // Each call sets the step, draws two frames and returns the row as a string of 'g', 'Y' and
    // 'b', one letter per glyph.
    const auto digits_seen = [&](std::uint64_t step, ImVec2 mouse) {
        app.vfo_step = step;
        frame(mouse);
        frame(mouse); // the hover of the frame before decides the blink
        const std::vector<char> row = digit_row(card_vertices());
        return std::string(row.begin(), row.end());
    };
    //                 1  4  .  0  7  4  .  0  0  0
    EXPECT_EQ(digits_seen(5000, away), "ggggYggggg"); // the ten-kilohertz digit
    // A step of 1 puts the cursor on the last digit, the 1 Hz place, and 10 MHz puts it on the
    // first.
    EXPECT_EQ(digits_seen(1, away), "gggggggggY");
    EXPECT_EQ(digits_seen(10000000, away), "Yggggggggg");
    EXPECT_EQ(digits_seen(100000000, away), "gggggggggg"); // no digit for it

    // Hovered, the cursor digit alternates every quarter second; not hovered, it stays yellow.
    std::set<char> hovered, still;
    // Index 4 is the cursor digit for a 5000 step; across these draws the hovered set must collect
    // both blink phases and the unhovered set only yellow.
    for (int i = 0; i < 40; ++i) {
        hovered.insert(digits_seen(5000, ImVec2(100, 100))[4]);
        still.insert(digits_seen(5000, away)[4]);
    }
    EXPECT_EQ(hovered, (std::set<char>{'Y', 'b'}));
    EXPECT_EQ(still, (std::set<char>{'Y'}));
}

// Every step, including 0 and one above the top digit, crossed with frequencies from 0 to a
// twelve-digit value longer than the eight-digit row; the stack checks inside frame() are the
// assertions.
TEST_F(VfoCard, DrawsInEveryState) {
    for (std::uint64_t step : {0ull, 1ull, 5000ull, 10000000ull, 100000000ull})
        for (std::uint64_t hz : {0ull, 30000ull, 7074000ull, 74800000ull, 123456789012ull}) {
            app.vfo_step = step;
            app.radio.active().hz = app.radio.vfo[0].hz = hz;
            app.radio.active_vfo = static_cast<std::uint8_t>(hz % 2);
            app.radio.split = step == 5000;
            frame(ImVec2(100, 300));
        }
}

} // namespace
} // namespace kestrane
