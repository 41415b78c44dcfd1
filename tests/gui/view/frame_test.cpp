// The whole window drawn by Dear ImGui without a screen: every state for many
// frames, ImGui's own error checks turned into test failures, and real clicks
// found by reading back the text the frame drew.
#include "gui/app/eibi_download.h"
#include "gui/view/fonts.h"
#include "gui/view/panels.h"
#include "helpers/counting_redraw.h"
#include "helpers/drawn_text.h"
#include "helpers/headless_imgui.h"
#include "helpers/isolated.h"
#include "helpers/panels_probe.h"
#include "system/url_opener.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrane {
namespace {

using test_support::Glyph;
using test_support::TextRun;

using test_support::isolated;

// Fixture for whole-window tests. It owns one headless ImGui context, the AppState that draw_frame
// renders, an optional CommandProbe and a DrawnText reader. Each test drives the window only
// through frame(), frames() and click(). It then inspects app, ImGui's internal window list, or
// the text read back from the last rendered frame.
class Frame : public ::testing::Test {
  protected:
    // window_fonts false: ImGui's built-in font, as when no font file is found.
    explicit Frame(bool window_fonts = true) {
        // With the default argument the constructor does nothing. Only BuiltInFont passes false,
        // which loads an empty FontFiles and finishes the atlas before SetUp indexes it.
        if (window_fonts) return;
        load_fonts(ImGui::GetIO(), FontFiles{});
        finish_font_atlas(ImGui::GetIO());
    }

    // This member is declared first, so it is constructed before the constructor body calls
    // ImGui::GetIO(). It is also destroyed after app, probe_ and drawn_, which are declared later.
    test_support::HeadlessImGui imgui_;

    void SetUp() override {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Space] = 32;
        // The atlas is indexed after any font loading done in the constructor and before the first
        // frame reads text back.
        drawn_.index_atlas();
        app.last_user_action = Clock::now() - std::chrono::hours(1);
    }

    // Until this is called, probe_ is empty and drain() returns no commands. A test that checks
    // commands must connect before the frames that send them.
    void connect_fake() { probe_.emplace(app); }

    std::vector<RadioCommand> drain() { return probe_ ? probe_->drain() : std::vector<RadioCommand>{}; }

    // One frame of the whole window with the pointer at `mouse`.
    void frame(ImVec2 mouse = ImVec2(-FLT_MAX, -FLT_MAX), bool down = false, float wheel = 0.0f) {
        // ImGui uses -FLT_MAX on both axes for a pointer that is nowhere, so frames() without a
        // position hovers nothing. MouseWheel is written on every call, so a wheel step passed to
        // one frame lasts only that frame.
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        io.MouseWheel = wheel;
        ImGui::NewFrame();
        draw_frame(app);
        test_support::fail_on_unclosed_scopes();
        ImGui::Render();
        // This is read after Render, so find_text and the glyph queries always describe the frame
        // just drawn.
        drawn_.read_back();
    }

    void frames(int n, ImVec2 mouse = ImVec2(-FLT_MAX, -FLT_MAX)) {
        for (int i = 0; i < n; ++i) frame(mouse);
    }

    // A click takes four frames. The pointer arrives first, so the control is hovered before the
    // button goes down. An ImGui button reports the press on the release frame. The last frame
    // draws the state the click changed, which the tests then read back.
    void click(ImVec2 at) {
        frame(at);
        frame(at, true);
        frame(at, false);
        frame(at);
    }

    // Where the text `label` was drawn in the last frame.
    std::optional<TextRun> find_text(const std::string& label) const { return drawn_.find(label); }
    std::vector<TextRun> find_all(const std::string& label) const { return drawn_.find_all(label); }
    bool drew(char32_t code_point) const { return drawn_.drew(code_point); }

    // The big digits of the frequency display, left to right.
    std::vector<Glyph> frequency_digits() const {
        // Only digit glyphs drawn at size 36 are kept, which separates the frequency from smaller
        // text. Sorting on the left edge puts the most significant digit at index 0. At 14 074 000
        // Hz the eight digits give digit i a step of 10^(7 - i): index 0 is 10 MHz, index 6 is 10
        // Hz and index 7 is 1 Hz.
        std::vector<Glyph> digits;
        for (const Glyph& g : drawn_.glyphs())
            if (g.size == 36.0f && g.code_point >= U'0' && g.code_point <= U'9') digits.push_back(g);
        std::sort(digits.begin(), digits.end(),
                  [](const Glyph& a, const Glyph& b) { return a.min.x < b.min.x; });
        return digits;
    }

    static ImGuiWindow* window_named(const std::string& part) {
        // An ImGui child window's name starts with its parent's name and a slash, so callers pass
        // fragments such as "/vfo_card_". The first window in GImGui->Windows whose name contains
        // the fragment is returned, or nullptr when none does.
        for (ImGuiWindow* w : GImGui->Windows)
            if (std::string(w->Name).find(part) != std::string::npos) return w;
        return nullptr;
    }

    AppState app;
    // Filled by connect_fake(). The connected flag of each scene in kStates decides whether that
    // scene gets a probe.
    std::optional<test_support::CommandProbe> probe_;
    test_support::DrawnText drawn_;
};

ImVec2 centre(const Glyph& g) {
    // This is the middle of the glyph's box. Tests use it as the click point on a frequency digit
    // and as the hover point over the VFO card.
    return ImVec2((g.min.x + g.max.x) * 0.5f, (g.min.y + g.max.y) * 0.5f);
}

// One scene of the sweep test. set changes app before the frames, connected builds the
// CommandProbe first, and display becomes ImGui's DisplaySize for every frame of that scene.
struct State {
    const char* name;
    std::function<void(AppState&)> set;
    bool connected;
    ImVec2 display;
};

void all_windows(AppState& app) {
    // Turns on all six tool-window flags, including the scope's.
    app.show_comm_window = app.show_gains_window = app.show_memories_window = app.show_csv_window =
        app.show_wiki_window = app.scope.show_window = true;
}

// The scenes cover: the window disconnected and connected; transmission with meter readings; every
// tool window with and without transmission and tx_lock; VFO B with split on another list tab; the
// smallest size of 950 by 600; and a window only 400 points tall.
const State kStates[] = {
    {"disconnected", [](AppState&) {}, false, {1300, 900}},
    {"connected", [](AppState&) {}, true, {1300, 900}},
    {"transmitting",
     [](AppState& app) {
         app.radio.transmitting = true;
         app.radio.meter_po = 200;
         app.radio.meter_swr = 40;
         app.radio.meter_alc = 255;
         app.radio.meter_comp = 90;
     },
     true,
     {1300, 900}},
    {"every tool window", all_windows, false, {1300, 900}},
    {"every tool window while transmitting",
     [](AppState& app) {
         all_windows(app);
         app.radio.transmitting = app.tx_lock = true;
     },
     true,
     {1300, 900}},
    {"VFO B, split, other tabs",
     [](AppState& app) {
         app.radio.active_vfo = 1;
         app.radio.split = true;
         app.radio.active().hz = app.radio.vfo[1].hz = 74800000;
         app.vfo_step = 1000000;
         app.list_tab = 2;
     },
     false,
     {1300, 900}},
    {"smallest window", all_windows, true, {950, 600}},
    {"short window", [](AppState& app) { app.list_tab = 1; }, false, {1300, 400}},
};

TEST_F(Frame, EveryStateDrawsForManyFramesWithoutImGuiErrors) {
    for (const State& state : kStates) {
        SCOPED_TRACE(state.name);
        isolated([&] {
            if (state.connected) connect_fake();
            state.set(app);
            // The help text carries the emoji and symbols the fonts must draw. The glyph checks
            // below look for them only when the wiki window is open.
            app.help_text =
                "Guide 📻 ✈️ ⏻ ★ ● ○ ⚙ ℹ ✏ ➕ ➖ ⏰ 🔴 🗑 📥 🔍 ± éèàçÉ";
            ImGui::GetIO().DisplaySize = state.display;
            // The pointer sweeps the window, so every hover path is taken.
            for (float y = 5; y < state.display.y; y += 37)
                for (float x = 5; x < state.display.x; x += 113) frame(ImVec2(x, y));
            // At 1300 by 900 the sweep covers 12 columns (x from 5 to 1248) by 25 rows (y from 5
            // to 893), which is 300 frames. The three frames after it draw the window with no
            // pointer before the checks.
            frames(3);
            // ImGui draws U+FFFD in place of a code point the font cannot supply, so finding it
            // drawn means some text had no glyph.
            EXPECT_FALSE(drew(U'\uFFFD')) << "a character without glyph was drawn";
            // After Render, every Begin of the frame has been matched by its End, so ImGui's
            // window stack is empty.
            EXPECT_EQ(GImGui->CurrentWindowStack.Size, 0);
            if (app.show_wiki_window) {
                EXPECT_TRUE(drew(0xE001)) << "the radio emoji of the help text";
                EXPECT_TRUE(drew(U'⏻'));
            }
        });
    }
}

TEST_F(Frame, CardsGrowToTheirContent) {
    connect_fake();
    frames(3);
    app.radio.transmitting = true; // four meters instead of one
    // The cards get two frames to take the taller meters card's height before they are measured.
    frames(2);
    // Each card's content height plus 12 points of padding at top and bottom must match its window
    // height within one point. For example, 300 points of content fits a window 323 to 325 points
    // tall. The transmit row has no padding.
    for (const char* card : {"/vfo_card_", "/receive_card_", "/meters_card_", "/gains_card_", "/list_card_",
                             "/stations_card_", "/tx_row_"}) {
        SCOPED_TRACE(card);
        const ImGuiWindow* w = window_named(card);
        ASSERT_NE(w, nullptr);
        const float padding = std::string(card) == "/tx_row_" ? 0.0f : 12.0f;
        EXPECT_LE(w->ContentSize.y + 2 * padding, w->Size.y + 1.0f);
        EXPECT_GE(w->ContentSize.y + 2 * padding, w->Size.y - 1.0f);
    }
}

// A card drawn at a height its content no longer matches asks for another frame
// (the window only redraws on demand); once every card has settled none is asked.
TEST_F(Frame, ACardTakingANewHeightAsksForOneMoreFrameAndASettledPanelForNone) {
    // app.redraw receives the window's requests for another frame. The count is reset only after
    // three frames of settling, so each zero count covers three frames in which nothing changed.
    const auto redraw = std::make_shared<test_support::CountingRedraw>();
    app.redraw = redraw;
    frames(2); // the cards are measured for the first time
    EXPECT_GE(redraw->count.load(), 1);
    frames(3);
    redraw->count = 0;
    frames(3);
    EXPECT_EQ(redraw->count.load(), 0) << "settled cards keep the loop awake";
    app.radio.transmitting = true; // four meters instead of one: the meters card grows
    frames(2);
    EXPECT_GE(redraw->count.load(), 1);
    frames(3);
    redraw->count = 0;
    frames(3);
    EXPECT_EQ(redraw->count.load(), 0);
    EXPECT_FALSE(app.card_resized);
}

TEST_F(Frame, ThreeColumnsShareTheWidthLessTheGutters) {
    for (float width : {1300.0f, 950.0f}) {
        ImGui::GetIO().DisplaySize = ImVec2(width, 900);
        frames(3);
        // Ten points on each side and 52 points of gutters come off the width, and the rest is
        // split three ways and floored. At 1300 that gives floor(1228 / 3) = 409; at 950 it gives
        // floor(878 / 3) = 292.
        const float column = std::floor((width - 20 - 52) / 3);
        const ImGuiWindow* left = window_named("/vfo_card_");
        const ImGuiWindow* middle = window_named("/receive_card_");
        const ImGuiWindow* right = window_named("/list_card_");
        ASSERT_TRUE(left && middle && right);
        for (const ImGuiWindow* w : {left, middle, right}) EXPECT_FLOAT_EQ(w->Size.x, column);
        EXPECT_FLOAT_EQ(left->Pos.x, 10);
        // The right edge may fall a point short because of the flooring. At 1300: 10 + 3 × 409 +
        // 52 = 1289, against 1290.
        EXPECT_NEAR(right->Pos.x + right->Size.x, width - 10, 1.0f);
    }
}

TEST_F(Frame, ClickOnAFrequencyDigitSetsTheStep) {
    frames(3);
    auto digits = frequency_digits();
    ASSERT_EQ(digits.size(), 8u);
    // The step of 10 Hz puts the cursor digit, yellow, at position 6.
    EXPECT_EQ(digits[6].colour, IM_COL32(255, 235, 59, 255));
    EXPECT_EQ(digits[0].colour, IM_COL32(120, 255, 180, 255));

    // A click only moves the step: digit 0 gives 10 MHz, digit 4 gives 1 kHz and digit 7 gives 1
    // Hz. The frequency stays at 14 074 000 Hz throughout.
    click(centre(digits[0]));
    EXPECT_EQ(app.vfo_step, 10000000u);
    click(centre(digits[4]));
    EXPECT_EQ(app.vfo_step, 1000u);
    click(centre(digits[7]));
    EXPECT_EQ(app.vfo_step, 1u);
    EXPECT_EQ(app.radio.active().hz, 14074000u);
}

TEST_F(Frame, ClickOnSplitTurnsItOnAndTellsTheRadio) {
    connect_fake();
    frames(3);
    const auto split = find_text("SPLIT");
    ASSERT_TRUE(split);
    click(split->centre());
    EXPECT_TRUE(app.radio.split);
    // drain() compares the whole queue, so one click must send exactly one command,
    // SetSplit{true}, and nothing else.
    EXPECT_EQ(drain(), (std::vector<RadioCommand>{cmd::SetSplit{true}}));
}

TEST_F(Frame, MenuTogglesOpenAndCloseTheirWindows) {
    // Each menu button's label, the AppState flag it flips (reached through a pointer to member),
    // and the title of the window it opens.
    struct Toggle {
        const char* label;
        bool AppState::*flag;
        const char* title;
    };
    const Toggle toggles[] = {
        {"Gérer les Mémoires", &AppState::show_memories_window, "Gestionnaire des Mémoires SQL"},
        {"Import/Export CSV", &AppState::show_csv_window, "Importateur / Exportateur CSV"},
        {"Réglages Gains", &AppState::show_gains_window, "Réglages Gains & Niveaux"},
    };
    frames(3);
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.label);
        const auto button = find_text(t.label);
        ASSERT_TRUE(button);
        click(button->centre());
        EXPECT_TRUE(app.*t.flag);
        const ImGuiWindow* window = ImGui::FindWindowByName(t.title);
        ASSERT_NE(window, nullptr);
        // WasActive holds the window's Active state as it stood when the last frame began. It is
        // true only if the window was begun in the frame before that one.
        EXPECT_TRUE(window->WasActive);
        // The same button closes the window it opened.
        click(button->centre());
        EXPECT_FALSE(app.*t.flag);
    }

    // The scope's toggle and the large gains button of the middle column.
    const auto scope = find_text("Spectre / Waterfall");
    ASSERT_TRUE(scope);
    click(scope->centre());
    EXPECT_TRUE(app.scope.show_window);
    const auto gains = find_text("REGLAGES GAINS & PUISSANCE");
    ASSERT_TRUE(gains);
    click(gains->centre());
    EXPECT_TRUE(app.show_gains_window);
}

TEST_F(Frame, TopBarShowsTheLinkAndKeepsTheButtonsInANarrowWindow) {
    app.link.port_name = "/dev/ttyUSB0";
    frames(3);
    EXPECT_TRUE(find_text("OFFLINE (Prêt sur /dev/ttyUSB0)"));
    EXPECT_TRUE(find_text("v15.02.0"));
    const auto config = find_text("Configuration COM");
    auto connect = find_text("Connecter le Transceiver");
    ASSERT_TRUE(config && connect);
    // At 1300 points both buttons sit on one row, with centres no more than 2 points apart. The
    // last button ends at least 8 points inside the right edge.
    EXPECT_NEAR(connect->centre().y, config->centre().y, 2.0f) << "one row at 1300 points";
    EXPECT_LE(connect->max.x, 1300 - 8);

    // At 950 by 600 the bar may wrap, but every button and the link text must still end 8 points
    // inside.
    ImGui::GetIO().DisplaySize = ImVec2(950, 600);
    frames(3);
    connect = find_text("Connecter le Transceiver");
    ASSERT_TRUE(connect);
    EXPECT_LE(connect->max.x, 950 - 8) << "the buttons stay inside the window";
    const auto link = find_text("OFFLINE (Prêt sur /dev/ttyUSB0)");
    ASSERT_TRUE(link);
    EXPECT_LE(link->max.x, 950 - 8);
    // The main panel starts below the taller bar.
    const ImGuiWindow* panel = ImGui::FindWindowByName("##main_panel");
    ASSERT_NE(panel, nullptr);
    // The panel's top must equal top_bar_height(app) for the current size and lie below the lowest
    // button.
    EXPECT_FLOAT_EQ(panel->Pos.y, top_bar_height(app));
    EXPECT_GE(panel->Pos.y, connect->max.y);

    ImGui::GetIO().DisplaySize = ImVec2(1300, 900);
    frames(3);
    connect = find_text("Connecter le Transceiver");
    ASSERT_TRUE(connect);
    EXPECT_NEAR(connect->centre().y, find_text("Configuration COM")->centre().y, 2.0f) << "one row again";

    // Connecting with 19200 baud turns the link text into its ONLINE form and the connect button
    // into Déconnecter.
    connect_fake();
    app.link.baud_rate = 19200;
    frames(3);
    EXPECT_TRUE(find_text("ONLINE (/dev/ttyUSB0 @ 19200 bauds)"));
    EXPECT_TRUE(find_text("Déconnecter"));
}

class BuiltInFont : public Frame {
  protected:
    // A Frame with window_fonts false, so ImGui's own font draws every label.
    BuiltInFont() : Frame(false) {}
};

// The built-in font is wider than the window's: the bar gives up the version and
// the port's name before it takes a second row.
TEST_F(BuiltInFont, TopBarStaysOnOneRowAtTheFirstWindowSize) {
    app.link.port_name = "COM3";
    frames(4);
    const auto config = find_text("ConfigurationCOM");
    const auto connect = find_text("ConnecterleTransceiver");
    ASSERT_TRUE(config && connect);
    EXPECT_NEAR(connect->centre().y, config->centre().y, 2.0f) << "one row at 1300 points";
    EXPECT_LE(connect->max.x, 1300 - 8);
    EXPECT_TRUE(find_text("OFFLINE"));
    EXPECT_FALSE(find_text("COM3")) << "the shortened row";
    // One row makes the bar 22 + 2 × 8 = 38 points tall. The narrow window must exceed this, and
    // the wide one must return to it exactly.
    EXPECT_FLOAT_EQ(top_bar_height(app), 22.0f + 2.0f * 8.0f);

    ImGui::GetIO().DisplaySize = ImVec2(950, 600);
    frames(4);
    EXPECT_GT(top_bar_height(app), 22.0f + 2.0f * 8.0f) << "two rows in a narrow window";
    ImGui::GetIO().DisplaySize = ImVec2(1300, 900);
    frames(4);
    EXPECT_FLOAT_EQ(top_bar_height(app), 22.0f + 2.0f * 8.0f) << "one row again";
}

TEST_F(Frame, VfoCardHoverTunesByWheelWithoutScrollingThePanel) {
    // A short window: the columns scroll.
    ImGui::GetIO().DisplaySize = ImVec2(1300, 400);
    frames(3);
    const ImGuiWindow* panel = ImGui::FindWindowByName("##main_panel");
    ASSERT_NE(panel, nullptr);
    // The panel must be able to scroll; otherwise the second half could not tell scrolling apart
    // from tuning.
    ASSERT_GT(panel->ScrollMax.y, 0.0f);
    const auto digits = frequency_digits();
    ASSERT_EQ(digits.size(), 8u);

    const ImVec2 over_vfo = centre(digits[0]);
    // Two frames with the pointer on the first digit let vfo_hovered be set before the wheel
    // turns.
    frames(2, over_vfo);
    EXPECT_TRUE(app.vfo_hovered);
    // One wheel notch down (-1) at the 10 Hz step tunes 14 074 000 Hz to 14 073 990 Hz, and the
    // panel's scroll stays at 0.
    frame(over_vfo, false, -1.0f);
    frames(2, over_vfo);
    EXPECT_EQ(app.radio.active().hz, 14073990u);
    EXPECT_EQ(panel->Scroll.y, 0.0f);

    // Elsewhere the wheel scrolls the panel and leaves the frequency alone.
    const ImVec2 middle(650, 300);
    // At (650, 300) the VFO card must lose the hover before the same notch is sent.
    frames(2, middle);
    EXPECT_FALSE(app.vfo_hovered);
    frame(middle, false, -1.0f);
    frames(2, middle);
    EXPECT_EQ(app.radio.active().hz, 14073990u);
    EXPECT_GT(panel->Scroll.y, 0.0f);
}

TEST_F(Frame, ToolWindowOverTheVfoCardTakesTheHover) {
    app.show_memories_window = true;
    frames(3);
    const ImGuiWindow* tool = ImGui::FindWindowByName("Gestionnaire des Mémoires SQL");
    ASSERT_NE(tool, nullptr);
    // This point lies 40 points right of and 100 points below the tool window's corner, and is
    // checked to lie inside the VFO card's rectangle too. Both windows are under the pointer, and
    // the card must not claim the hover.
    const ImVec2 inside(tool->Pos.x + 40, tool->Pos.y + 100);
    const ImGuiWindow* card = window_named("/vfo_card_");
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->Rect().Contains(inside));
    frames(2, inside);
    EXPECT_FALSE(app.vfo_hovered);
}

TEST(Fonts, EveryFaceHasEverySymbolAndTheEmoji) {
    // This test builds and destroys its own ImGui context instead of using the fixture, and calls
    // load_fonts without a FontFiles argument.
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    load_fonts(io);
    finish_font_atlas(io);
    // Without a face at size 13 or a second font the test skips. The context is destroyed first
    // because GTEST_SKIP returns from the test at once.
    if (!font_at(13) || io.Fonts->Fonts.Size < 2) {
        ImGui::DestroyContext(context);
        GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    // Every symbol must exist in every face at every size, regular and bold, with no fallback
    // glyph.
    const std::u32string symbols = U"éèàçêîôÉÔ±⏻★●○⚙ℹ✏➕➖⏰✈\uFE0F";
    for (float size : {10.0f, 11.0f, 12.0f, 13.0f, 22.0f, 36.0f}) {
        for (bool bold : {false, true}) {
            ImFont* font = font_at(size, bold);
            ASSERT_NE(font, nullptr);
            EXPECT_EQ(font->FontSize, size);
            for (char32_t c : symbols)
                EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
                    << "U+" << std::hex << static_cast<unsigned>(c) << " at " << size;
            // The private-use code points 0xE000 to 0xE004 hold the emoji. Each must be a coloured
            // glyph wider than half the font size, for example more than 18 points at size 36.
            for (ImWchar emoji = 0xE000; emoji < 0xE005; ++emoji) {
                const ImFontGlyph* glyph = font->FindGlyphNoFallback(emoji);
                ASSERT_NE(glyph, nullptr) << "emoji " << emoji - 0xE000 << " at " << size;
                EXPECT_TRUE(glyph->Colored);
                EXPECT_GT(glyph->AdvanceX, size * 0.5f);
            }
        }
    }
    EXPECT_TRUE(font_at(11, true) != font_at(11, false)) << "a bold face for strong text";

    // The colour emoji reached the atlas: the red circle is red, not white.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    const ImFontGlyph* red = font_at(36)->FindGlyphNoFallback(0xE000);
    ASSERT_NE(red, nullptr);
    // The centre of the glyph's UV rectangle times the texture size gives its pixel. For example,
    // U0 0.5 and U1 0.52 on a 1024-wide atlas give x = 522. Each RGBA32 pixel takes four bytes, so
    // its offset is (y × width + x) × 4.
    const int x = static_cast<int>((red->U0 + red->U1) * 0.5f * width);
    const int y = static_cast<int>((red->V0 + red->V1) * 0.5f * height);
    const unsigned char* px = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
    EXPECT_GT(px[0], 150);
    EXPECT_LT(px[1], 100);
    EXPECT_EQ(px[3], 255);
    ImGui::DestroyContext(context);
}

TEST(Fonts, DisplayTextSwapsOnlyTheKnownEmoji) {
    ImGuiContext* context = ImGui::CreateContext();
    load_fonts(ImGui::GetIO());
    finish_font_atlas(ImGui::GetIO());
    const std::string radio = "📻 Radio";
    // display_text returns a changed copy: the known emoji becomes the escaped bytes given, and
    // the rest of the text is kept.
    EXPECT_EQ(display_text(radio), "\xEE\x80\x81 Radio");
    EXPECT_EQ(radio, "📻 Radio") << "the stored text is left alone";
    // Adjacent emoji are swapped one by one, with nothing added between them.
    EXPECT_EQ(display_text("🔴🗑📥🔍"), "\xEE\x80\x80\xEE\x80\x82\xEE\x80\x83\xEE\x80\x84");
    // Each of these strings must come back byte for byte: the empty one, accented text with
    // symbols, an unknown emoji, the raw byte strings and ✈️.
    const std::string untouched[] = {
        "", "Fréquence ±2 kHz ⏻", "😀 inconnu", "\xF0\x9F", "\xF0\x9F\x93", "\xFF\xF0 x", "✈️"};
    for (const std::string& s : untouched) EXPECT_EQ(display_text(s), s);
    ImGui::DestroyContext(context);
}

// Records every URL in call order and returns std::nullopt, without opening anything.
struct RecordingOpener final : UrlOpener {
    std::vector<std::string> opened;
    std::optional<std::string> open_url(const std::string& url) override {
        opened.push_back(url);
        return std::nullopt;
    }
};

// The colour of a glyph as drawn on the line of `run`.
std::optional<ImU32> colour_of(const std::vector<Glyph>& glyphs, char32_t code_point, const TextRun& run) {
    // A glyph is on the run's line when its vertical span covers the run's middle. For a run from
    // y 100 to 114 that middle is 107. x is not checked, so the first such glyph in draw order is
    // returned, or nullopt when there is none.
    const float line = (run.min.y + run.max.y) * 0.5f;
    for (const Glyph& g : glyphs)
        if (g.code_point == code_point && g.min.y <= line && g.max.y >= line) return g.colour;
    return std::nullopt;
}

TEST_F(Frame, StationsCardShowsMemoriesThenStationsMarkedOnAir) {
    frames(3);
    EXPECT_TRUE(find_text("STATIONSPROBABLES(UTC")) << "the heading with the UTC time";
    EXPECT_TRUE(find_text("Aucunestationà±2kHz.")) << "nothing near 14.074 MHz";

    app.radio.active().hz = app.radio.vfo[0].hz = 6070000;
    // Memory fields are given in this order: id, category, name, frequency in Hz, mode, data,
    // filter and preamp. The recall test below asserts the last four.
    app.memories = {Memory{1, "📻", "Channel 292", 6070000, Mode::Am, false, 1, 0},
                    Memory{2, "📻", "Trop loin", 6072001, Mode::Am, false, 1, 0}};
    // "0000-2400" spans the whole day, so that station is on the air at any hour. The second,
    // listed as "0900", is drawn off the air.
    app.eibi_near = {{"Radio Été", "0000-2400", "F", "D", 6070000}, {"Éteinte", "0900", "F", "D", 6071000}};
    frames(3);
    EXPECT_FALSE(find_text("Aucunestationà±2kHz."));
    const auto memory = find_text("Channel292");
    const auto on_air = find_text("RadioÉté");
    const auto off_air = find_text("Éteinte");
    ASSERT_TRUE(memory && on_air && off_air);
    // "Trop loin" is 6 072 001 − 6 070 000 = 2001 Hz away, one past the ±2 kHz window.
    EXPECT_FALSE(find_text("Troploin")) << "2001 Hz away";
    EXPECT_TRUE(find_text("★MEM"));
    EXPECT_TRUE(find_text("[0000-2400·F·D]")) << "each broadcast's time, language and target";
    // Memories first, then the stations in list order.
    EXPECT_LT(memory->min.y, on_air->min.y);
    EXPECT_LT(on_air->min.y, off_air->min.y);
    // The on-air row's dot is green, its bracket yellow and its name white. The off-air row's
    // circle and name are grey, while its bracket stays yellow.
    EXPECT_EQ(colour_of(drawn_.glyphs(), U'●', *on_air), IM_COL32(0, 255, 0, 255));
    EXPECT_EQ(colour_of(drawn_.glyphs(), U'[', *on_air), IM_COL32(255, 255, 0, 255));
    EXPECT_EQ(colour_of(drawn_.glyphs(), U'R', *on_air), IM_COL32(255, 255, 255, 255));
    EXPECT_EQ(colour_of(drawn_.glyphs(), U'○', *off_air), IM_COL32(160, 160, 160, 255));
    EXPECT_EQ(colour_of(drawn_.glyphs(), U'[', *off_air), IM_COL32(255, 255, 0, 255));
    EXPECT_EQ(colour_of(drawn_.glyphs(), U'É', *off_air), IM_COL32(160, 160, 160, 255));
}

TEST_F(Frame, StationRowsTuneRecallAndSearchTheWeb) {
    connect_fake();
    auto opener = std::make_shared<RecordingOpener>();
    app.url_opener = opener;
    app.radio.active().hz = app.radio.vfo[0].hz = 6070000;
    // This memory differs from the tuned 6 070 000 Hz in every field a recall sets: frequency, USB
    // with data, filter 2 and preamp 1.
    app.memories = {Memory{1, "📻", "Channel 292", 6071000, Mode::Usb, true, 2, 1}};
    app.eibi_near = {{"Radio Été", "0000-2400", "F", "D", 6070000}};
    frames(3);

    // "ℹ" of the first row, the memory's, searches for its name and kHz.
    const auto info = find_text("ℹ");
    ASSERT_TRUE(info);
    click(info->centre());
    EXPECT_EQ(opener->opened,
              (std::vector<std::string>{"https://www.google.com/search?q=Channel+292+6071+kHz"}));
    EXPECT_EQ(app.radio.active().hz, 6070000u) << "the button is not the row";

    // The station row tunes in AM.
    const auto station = find_text("RadioÉté");
    ASSERT_TRUE(station);
    click(station->centre());
    EXPECT_EQ(app.radio.active().mode, Mode::Am);
    // The station's commands are discarded, so the queue is empty before the memory row is
    // clicked.
    drain();

    // The memory row recalls the memory whole.
    app.memories = {Memory{1, "📻", "Channel 292", 6071000, Mode::Usb, true, 2, 1}};
    frames(2);
    const auto memory = find_text("Channel292");
    ASSERT_TRUE(memory);
    click(memory->centre());
    EXPECT_EQ(app.radio.active().hz, 6071000u);
    EXPECT_EQ(app.radio.active().mode, Mode::Usb);
    EXPECT_TRUE(app.radio.active().data);
    EXPECT_EQ(app.radio.active().filter, 2);
    EXPECT_EQ(app.radio.preamp, 1);
}

TEST_F(Frame, EibiTabShowsTheDownloadTheSearchAndTheRows) {
    app.list_tab = 2;
    frames(3);
    EXPECT_TRUE(find_text("Télécharger"));
    EXPECT_TRUE(find_text("Fréq/Station")) << "the hint of the empty field";
    EXPECT_TRUE(drew(U'\u00E9'));

    app.eibi_results = {{"BBC World Service", "0500-0600", "E", "Eu", 9410000},
                        {"Radio Été", "0000-2400", "F", "D", 9790000}};
    frames(3);
    // Frequencies are printed in MHz with a zero-padded integer part: 9 410 000 Hz gives "09.410".
    const auto first = find_text("09.410");
    const auto second = find_text("09.790");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(find_text("BBCWorldService"));
    EXPECT_LT(first->min.y, second->min.y);
    click(second->centre());
    EXPECT_EQ(app.radio.active().hz, 9790000u);
    EXPECT_EQ(app.radio.active().mode, Mode::Am);

    // While a job runs the button gives way to the spinner; once it has ended, failed
    // or not, the button is back for another download.
    app.eibi_status_receiver = make_channel<std::string>().second;
    app.eibi_job = std::make_shared<EibiJob>();
    frames(2);
    EXPECT_FALSE(find_text("Télécharger"));
    // The test marks the job finished itself. No download is driven here.
    app.eibi_job->finished = true;
    frames(2);
    EXPECT_TRUE(find_text("Télécharger"));
}

// Five broadcasts of one station at one frequency, as the schedule has them, and
// more to scroll: each row says when, in what and for where, the one on the air
// marked; the rows reach down the window and scroll under the search field.
TEST_F(Frame, EibiRowsTellBroadcastsApartAndScrollUnderTheSearchField) {
    app.list_tab = 2;
    // later is three hours past the present UTC hour, wrapping at midnight: at 22 h it gives 1 and
    // the span "0100-0130". That half-hour never contains the current time, so the 60 copies are
    // off the air while the "0000-2400" row is on.
    const int later = (utc_time(std::chrono::system_clock::now()).hour + 3) % 24;
    char off_air[16];
    std::snprintf(off_air, sizeof off_air, "%02d00-%02d30", later, later);
    app.eibi_results.push_back({"China National Radio 1", "0000-2400", "M", "CHN", 6050000});
    for (int i = 0; i < 60; ++i)
        app.eibi_results.push_back({"China National Radio 1", off_air, "", "As", 6060000});
    frames(4);
    const auto on_air = find_text("0000-2400·M·CHN");
    // With an empty language the label is just the time and the target joined by one separator.
    const auto later_row = find_text(std::string(off_air) + "·As");
    ASSERT_TRUE(on_air && later_row) << "an empty language is left out";
    EXPECT_EQ(on_air->colour, IM_COL32(0, 255, 0, 255));
    EXPECT_EQ(later_row->colour, IM_COL32(160, 160, 160, 255));
    EXPECT_TRUE(drew(U'●'));
    // rows_900 counts the rows drawn at the starting size. More than 20 of the 61 must appear.
    const std::size_t rows_900 = find_all("ChinaNationalRadio1").size();
    EXPECT_GT(rows_900, 20u) << "the rows take the window's height";

    const auto field = find_text("Fréq/Station");
    ASSERT_TRUE(field);
    // Four frames with the wheel at -5 over a row scroll the list. The search field must keep its
    // exact y, and the on-air row, first in the list, must leave the view.
    for (int i = 0; i < 4; ++i) frame(later_row->centre(), false, -5.0f);
    frames(2);
    const auto field_after = find_text("Fréq/Station");
    ASSERT_TRUE(field_after) << "the search field stays in view";
    EXPECT_FLOAT_EQ(field_after->min.y, field->min.y);
    EXPECT_FALSE(find_text("0000-2400·M·CHN")) << "the rows scrolled";

    ImGui::GetIO().DisplaySize = ImVec2(1920, 1080);
    frames(4);
    EXPECT_GT(find_all("ChinaNationalRadio1").size(), rows_900) << "more rows in a taller window";
}

TEST_F(Frame, StatusLineShowsTheLastTextWhateverTheTab) {
    // For each of the three list tabs, the same status text must be drawn within 30 points of the
    // window's bottom edge.
    for (std::uint8_t tab : {0, 1, 2}) {
        app.list_tab = tab;
        app.status_line = "Liaison CAT perdue : plus de réponse";
        frames(3);
        const auto status = find_text("LiaisonCATperdue");
        ASSERT_TRUE(status) << "tab " << int(tab);
        EXPECT_GT(status->min.y, ImGui::GetIO().DisplaySize.y - 30.0f) << "along the bottom";
    }
}

} // namespace
} // namespace kestrane
