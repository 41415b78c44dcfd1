// Every control card drawn headless in the states an operator meets, checking
// that each leaves ImGui's stacks as it found them.
#include "gui/view/fonts.h"
#include "gui/view/panels.h"
#include "gui/view/widgets.h"
#include "helpers/headless_imgui.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>

namespace kestrane {
namespace {

// Fixture whose draw_in_window wraps a whole frame around the cards, so the checks on ImGui's
// stacks run inside a real window.
class Cards : public ::testing::Test {
  protected:
    test_support::HeadlessImGui imgui_;

    // Draws `body` in a window `width` wide and checks the stacks around it.
    void draw_in_window(float width, const std::function<void()>& body) {
        // The window is pinned at 0,0 with the requested width and 800 points of height, so every
        // body draws in the same place.
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(width, 800));
        ImGui::Begin("card");
        // The sizes are read after Begin, so the ID stack counted is the card window's own and
        // Begin's own push is already in the baseline.
        ImGuiContext& g = *GImGui;
        const int colours = g.ColorStack.Size, vars = g.StyleVarStack.Size, fonts = g.FontStack.Size;
        const int ids = g.CurrentWindow->IDStack.Size;
        body();
        EXPECT_EQ(g.ColorStack.Size, colours);
        EXPECT_EQ(g.StyleVarStack.Size, vars);
        EXPECT_EQ(g.FontStack.Size, fonts);
        EXPECT_EQ(g.CurrentWindow->IDStack.Size, ids);
        // A body that left a child or another window begun would make CurrentWindow something
        // other than the card, which the name check catches even when the counts match.
        EXPECT_STREQ(g.CurrentWindow->Name, "card");
        ImGui::End();
        ImGui::Render();
    }
};

// Every combination of three widths, receive or transmit, and three list tabs gets its own frame;
// 60 points squeezes the cards far below the other two widths.
TEST_F(Cards, EveryCardBalancesItsStacksAtEveryWidth) {
    for (float width : {420.0f, 260.0f, 60.0f}) {
        for (bool transmitting : {false, true}) {
            AppState app;
            app.radio.transmitting = transmitting;
            // Lock and data mode follow the transmit flag, so the transmit pass draws the cards
            // with all three set and the receive pass with none.
            app.tx_lock = transmitting;
            app.radio.meter_s = 255;
            app.radio.meter_po = 107;
            app.radio.meter_swr = 121;
            app.radio.active().data = transmitting;
            // One on the air at 12:00 and one not, one without language.
            app.eibi_results = {{"China National Radio 1", "0600-0700", "M", "CHN", 6050000},
                                {"China National Radio 1", "1100-1300", "", "As", 6050000}};
            // One AppState per width and transmit state, shared by the three tabs, so only
            // list_tab differs between those frames.
            for (std::uint8_t tab : {0, 1, 2}) {
                app.list_tab = tab;
                draw_in_window(width, [&] {
                    draw_mode_rows(app);
                    draw_tx_controls(app);
                    draw_receive_card(app);
                    draw_meters_panel(app.radio.transmitting, app.radio.meter_s, app.radio.meter_po, app.radio.meter_swr,
                                      app.radio.meter_alc, app.radio.meter_comp);
                    // {12, 0} is the 12:00 the schedule rows are judged against: the 1100-1300 row
                    // is on the air, the 0600-0700 row is not.
                    draw_list_card(app, {12, 0}, 400.0f);
                });
            }
        }
    }
}

// Pass 0 draws with both flags clear, pass 1 with only the gains window, pass 2 with only the
// wiki.
TEST_F(Cards, ToolWindowsDrawOnlyWhileTheirFlagIsSet) {
    AppState app;
    app.help_text = "Ligne 1\n\nLigne 3 ★\n";
    for (int pass = 0; pass < 3; ++pass) {
        app.show_gains_window = pass == 1;
        app.show_wiki_window = pass == 2;
        ImGui::NewFrame();
        draw_gains_window(app);
        draw_wiki_window(app);
        // Each tool window must End what it Begins, leaving only that one window on the stack
        // before Render.
        EXPECT_EQ(GImGui->CurrentWindowStack.Size, 1); // only the implicit debug window
        ImGui::Render();
        ImGuiWindow* gains = ImGui::FindWindowByName("Réglages Gains & Niveaux");
        ImGuiWindow* wiki = ImGui::FindWindowByName("Mini-Wiki - Guide d'Utilisation v15.02.0");
        // A window stays findable by name after the frame that last drew it, so Active, set only
        // for windows begun in the current frame, is what shows whether this pass drew it.
        EXPECT_EQ(gains != nullptr && gains->Active, pass == 1);
        EXPECT_EQ(wiki != nullptr && wiki->Active, pass == 2);
    }
}

TEST_F(Cards, GainsWindowIsThreeHundredTwentyWideAndWikiStartsAtItsDefaultSize) {
    AppState app;
    app.show_gains_window = true;
    app.show_wiki_window = true;
    // Three frames let both windows settle before Size is read, since content can only be measured
    // after it has been laid out.
    for (int i = 0; i < 3; ++i) {
        ImGui::NewFrame();
        draw_gains_window(app);
        draw_wiki_window(app);
        ImGui::Render();
    }
    ImGuiWindow* gains = ImGui::FindWindowByName("Réglages Gains & Niveaux");
    ImGuiWindow* wiki = ImGui::FindWindowByName("Mini-Wiki - Guide d'Utilisation v15.02.0");
    ASSERT_NE(gains, nullptr);
    ASSERT_NE(wiki, nullptr);
    // Exact comparisons: the gains width is fixed rather than fitted, and the wiki keeps its
    // starting size because nothing resizes it.
    EXPECT_EQ(gains->Size.x, 320.0f);
    EXPECT_TRUE(gains->Flags & ImGuiWindowFlags_NoResize);
    EXPECT_TRUE(gains->Flags & ImGuiWindowFlags_NoCollapse);
    // All eleven rows and the close button fit without scrolling.
    EXPECT_EQ(gains->ScrollMax.y, 0.0f);
    EXPECT_EQ(wiki->Size.x, 540.0f);
    EXPECT_EQ(wiki->Size.y, 420.0f);
}

} // namespace
} // namespace kestrane
