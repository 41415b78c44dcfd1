// The memory manager window and the MEM. tab, drawn headless in the whole
// frame over a real memories.db, driven by injected mouse and keyboard input.
#include "database/database.h"
#include "database/memories_write.h"
#include "gui/view/panels.h"
#include "helpers/drawn_text.h"
#include "helpers/headless_imgui.h"
#include "helpers/panels_probe.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrane {
namespace {

using test_support::TextRun;

// Title of the manager window, also used as its name for ImGui::FindWindowByName.
constexpr const char* kTitle = "Gestionnaire des Mémoires SQL";
// The emoji above U+FFFF are drawn through private-use glyphs, in the fonts' order.
constexpr char32_t kRedCircleGlyph = 0xE000;
constexpr char32_t kRadioGlyph = 0xE001;
constexpr char32_t kTrashGlyph = 0xE002;

// Packs a colour with full alpha unless one is given, to compare with drawn glyph and vertex
// colours.
constexpr ImU32 rgba(int r, int g, int b, int a = 255) {
    return IM_COL32(r, g, b, a);
}

// Fixture that draws the whole frame over the memories database read by init_and_load_memories.
// The pointer rests at rest_ between actions, and text and colours are read back from the last
// rendered frame.
class MemoryViews : public ::testing::Test {
  protected:
    // Declared before app and drawn_, so both helpers are built first and destroyed last.
    test_support::HeadlessImGui imgui_;
    test_support::TempFolder folder_;

    void SetUp() override {
        drawn_.index_atlas();
        ImGuiIO& io = ImGui::GetIO();
        // Maps ImGuiKey_End to key index 1, which lets a test press End by setting io.KeysDown[1].
        io.KeyMap[ImGuiKey_End] = 1;
        app.memories = init_and_load_memories();
        // The freshly set-up database holds 23 memories. Tests that add or delete count from this
        // number.
        ASSERT_EQ(app.memories.size(), 23u);
    }

    void frame(ImVec2 mouse, bool down = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        draw_frame(app);
        ImGui::Render();
        drawn_.read_back();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame(rest_);
    }
    // A click is hover, press and release at the point, then two frames with the pointer back at
    // rest_. The last frame read back shows the state the click left, with the control no longer
    // hovered.
    void click(ImVec2 at) {
        frame(at);
        frame(at, true);
        frame(at);
        frame(rest_);
        frame(rest_);
    }
    bool click_text(const std::string& label) {
        // Clicks the centre of the first run that matches the label in the last frame. It returns
        // false when the label was not drawn, so callers wrap it in ASSERT_TRUE.
        const auto run = drawn_.find(label);
        if (!run) return false;
        click(run->centre());
        return true;
    }
    // The run of `glyph` on the same line as `row`.
    std::optional<TextRun> on_row(const TextRun& row, char32_t glyph) const {
        // The run must contain the glyph and overlap the row's vertical span widened by 6 points
        // each way. The first such run in drawn order is returned, whatever its x.
        for (const TextRun& run : drawn_.runs())
            if (run.text.find(glyph) != std::u32string::npos && run.max.y > row.min.y - 6 &&
                run.min.y < row.max.y + 6)
                return run;
        return std::nullopt;
    }
    // Vertices of the last frame in exactly this colour.
    int vertices_of(ImU32 colour) const {
        // Counts the vertices of every draw list whose packed colour equals colour exactly. A fill
        // is found only when its blended colour is computed to the byte.
        int n = 0;
        const ImDrawData* data = ImGui::GetDrawData();
        for (int l = 0; l < data->CmdListsCount; ++l)
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) n += v.col == colour;
        return n;
    }
    std::optional<Memory> listed(const std::string& name) const {
        // Returns a copy of the first memory in app.memories with that name, or nullopt.
        for (const Memory& m : app.memories)
            if (m.name == name) return m;
        return std::nullopt;
    }
    std::optional<TextRun> last(const std::string& label) const {
        // The last matching run is the one drawn latest. Headers after the form, and a question's
        // buttons drawn over the window, are found this way.
        auto all = drawn_.find_all(label);
        if (all.empty()) return std::nullopt;
        return all.back();
    }
    bool drew(char32_t code_point, ImU32 colour) const {
        for (const test_support::Glyph& g : drawn_.glyphs())
            if (g.code_point == code_point && g.colour == colour) return true;
        return false;
    }
    // In the right column of the main panel, where the MEM. tab is.
    std::optional<TextRun> in_list_card(const std::string& label) const {
        // A run counts as in the list card only when its left edge lies past x 860.
        for (const TextRun& run : drawn_.find_all(label))
            if (run.min.x > 860) return run;
        return std::nullopt;
    }
    // Top to bottom.
    static bool above(const std::optional<TextRun>& a, const std::optional<TextRun>& b) {
        // False when either run is absent.
        return a && b && a->max.y <= b->min.y;
    }

    AppState app = test_support::quiet_app();
    test_support::DrawnText drawn_;
    // Where the pointer waits in frames() and after each click.
    ImVec2 rest_{1290, 890};
};

class ManagerWindow : public MemoryViews {
  protected:
    void SetUp() override {
        MemoryViews::SetUp();
        // Each test starts with the manager window open and three frames drawn.
        app.show_memories_window = true;
        frames(3);
    }
};

TEST_F(ManagerWindow, OpensWithTheFormAndTheFourPresetCategoriesClosedInByteOrder) {
    const ImGuiWindow* window = ImGui::FindWindowByName(kTitle);
    ASSERT_NE(window, nullptr);
    // The window opens at 650 by 500.
    EXPECT_EQ(window->Size.x, 650);
    EXPECT_EQ(window->Size.y, 500);

    const auto title = drawn_.find("➕ Ajouter une mémoire");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->colour, rgba(100, 200, 255));
    for (const char* label :
         {"Catégorie / Bande :", "Description / Nom :", "Fréquence (MHz) :", "Mode :", "Am", "Mode DATA (D)",
          "Filtre :", "FIL1", "FIL3", "P.AMP :", "AMP2", "Urgence", "SWL", "Aéro", "Heure",
          "Capturer l'état actuel", "➕ Ajouter à la Base", "➕ Tout Déplier", "➖ Tout Replier"})
        EXPECT_TRUE(drawn_.find(label)) << label;
    // Annuler appears only while a memory is being edited.
    EXPECT_FALSE(drawn_.find("Annuler"));
    const auto heading = drawn_.find("Liste des Mémoires Actuelles");
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->colour, rgba(220, 220, 220));
    // "➕ Tout Déplier" is the rightmost, "➖ Tout Replier" left of it.
    EXPECT_TRUE(drawn_.find("➖ Tout Replier")->max.x < drawn_.find("➕ Tout Déplier")->min.x);

    // The headers come after the form, whose category field shows the broadcast category too.
    const auto time = last("SIGNAUX HORAIRES");
    const auto aviation = last("AVIATION & VOLMET");
    const auto broadcast = last("RADIODIFFUSION (SWL)");
    const auto emergency = last("URGENCE & SÉCURITÉ HF");
    EXPECT_TRUE(above(time, aviation) && above(aviation, broadcast) && above(broadcast, emergency));
    // Every emoji of the categories has a glyph; none falls back to "?".
    EXPECT_TRUE(drawn_.drew(U'⏰'));
    EXPECT_TRUE(drawn_.drew(U'✈'));
    EXPECT_TRUE(drawn_.drew(kRadioGlyph));
    EXPECT_TRUE(drawn_.drew(kRedCircleGlyph));
    EXPECT_FALSE(drawn_.drew(U'\uFFFD'));
    EXPECT_FALSE(drawn_.drew(kTrashGlyph)) << "every header starts closed: no row";
}

TEST_F(ManagerWindow, EmptyListSaysSo) {
    app.memories.clear();
    frames(2);
    EXPECT_TRUE(drawn_.find("Aucune mémoire enregistrée."));
}

TEST_F(ManagerWindow, ExpandAllOpensEveryHeaderOnceAndAHeaderClosedAfterwardsStaysClosed) {
    ASSERT_TRUE(click_text("➕ Tout Déplier"));
    EXPECT_EQ(app.memory_expand_command, 2) << "applied for one frame only";
    // The first rows of the first categories, each with its zero-padded frequency and grey detail.
    const auto chu = drawn_.find("003.330 MHz");
    ASSERT_TRUE(chu);
    EXPECT_TRUE(drawn_.find("CHU Canada (Standard)"));
    EXPECT_TRUE(drawn_.find("[AM / FIL1 / AMP0]"));
    EXPECT_TRUE(drew(U'[', rgba(96, 96, 96))) << "the detail is grey";
    EXPECT_TRUE(on_row(*chu, kTrashGlyph));
    EXPECT_TRUE(on_row(*chu, U'✏'));

    // Closing one header after the expand leaves the others open.
    ASSERT_TRUE(click_text("SIGNAUX HORAIRES"));
    frames(3);
    EXPECT_FALSE(drawn_.find("003.330 MHz"));
    EXPECT_TRUE(drawn_.find("003.476 MHz")) << "the aviation header is still open";

    // After collapsing all, opening the aviation header shows its rows only.
    ASSERT_TRUE(click_text("➖ Tout Replier"));
    EXPECT_FALSE(drawn_.drew(kTrashGlyph));
    ASSERT_TRUE(click_text("AVIATION & VOLMET"));
    EXPECT_TRUE(drawn_.find("003.476 MHz"));
    EXPECT_FALSE(drawn_.find("003.330 MHz"));
}

TEST_F(ManagerWindow, ClickOnTheBinDeletesWithoutTuningAndClickOnTheRowRecalls) {
    test_support::CommandProbe probe(app);
    ASSERT_TRUE(click_text("➕ Tout Déplier"));
    const auto chu = drawn_.find("CHU Canada (Standard)");
    ASSERT_TRUE(chu);
    const auto bin = on_row(*chu, kTrashGlyph);
    ASSERT_TRUE(bin);
    const auto pencil = on_row(*chu, U'✏');
    ASSERT_TRUE(pencil);

    // The pencil fills the form for editing: editing_id takes the memory's id and the heading
    // switches, while the radio stays at 14 074 000 Hz.
    click(pencil->centre());
    EXPECT_EQ(app.memory_form.editing_id, listed("CHU Canada (Standard)")->id);
    EXPECT_TRUE(drawn_.find("Modifier la mémoire"));
    EXPECT_EQ(app.radio.active().hz, 14074000u) << "the pencil does not tune";

    // The bin asks once; "Annuler" keeps the memory, "Supprimer" deletes it.
    click(bin->centre());
    EXPECT_TRUE(drawn_.find("Supprimer « CHU Canada (Standard) » ?"));
    EXPECT_TRUE(listed("CHU Canada (Standard)"));
    // The question's buttons are drawn last, over the window.
    ASSERT_TRUE(last("Annuler"));
    click(last("Annuler")->centre());
    EXPECT_FALSE(drawn_.find("Supprimer « CHU Canada (Standard) » ?"));
    // Reloading from the database shows Annuler deleted nothing: still 23. After Supprimer there
    // are 22.
    EXPECT_EQ(init_and_load_memories().size(), 23u);
    click(bin->centre());
    ASSERT_TRUE(last("Supprimer"));
    click(last("Supprimer")->centre());
    EXPECT_FALSE(listed("CHU Canada (Standard)"));
    EXPECT_EQ(init_and_load_memories().size(), 22u);
    EXPECT_EQ(app.radio.active().hz, 14074000u) << "the bin does not tune";
    // Neither the pencil, the bin nor the question sent any radio command.
    EXPECT_TRUE(probe.drain().empty());
    // The edited memory is gone: the form adds its fields as a new one.
    EXPECT_FALSE(app.memory_form.editing_id);
    EXPECT_TRUE(drawn_.find("➕ Ajouter une mémoire"));
    EXPECT_EQ(app.memory_form.name, "CHU Canada (Standard)");

    ASSERT_TRUE(click_text("RWM Moscou Russie (DX)"));
    EXPECT_EQ(app.radio.active().hz, 14996000u);
    EXPECT_EQ(app.radio.active().mode, Mode::Am);
    // A recall sends frequency, mode, data mode and preamp, in exactly this order.
    EXPECT_EQ(probe.drain(), (std::vector<RadioCommand>{cmd::SetFrequency{14996000},
                                                        cmd::SetMode{static_cast<std::uint8_t>(Mode::Am), 1},
                                                        cmd::SetDataMode{false}, cmd::SetPreamp{0}}));
    // Now within 1 kHz: the row has the green ground and frame, both premultiplied
    // colours folded over what lies below them (the frame over the ground over the window).
    frames(2);
    // 215 is 255 − 40 and 135 is 255 − 120. Each premultiplied colour adds the colour below times
    // (255 − alpha) / 255, floored. Over the window's (25, 25, 30) the ground gives (35, 71, 41),
    // and the frame over that gives (48, 125, 54).
    const int fill[] = {14 + 25 * 215 / 255, 50 + 25 * 215 / 255, 16 + 30 * 215 / 255};
    const ImU32 frame = rgba(30 + fill[0] * 135 / 255, 88 + fill[1] * 135 / 255, 33 + fill[2] * 135 / 255);
    EXPECT_GT(vertices_of(rgba(fill[0], fill[1], fill[2])), 0);
    EXPECT_GT(vertices_of(frame), 0);
    EXPECT_EQ(vertices_of(rgba(30, 88, 33, 120)), 0) << "premultiplied bytes given as straight alpha";
}

TEST_F(ManagerWindow, TheFilterKeepsTheMatchingRowsWhileTheWindowIsOpen) {
    ASSERT_TRUE(click_text("Filtrer:nom,catégorieoufréquence"));
    // Clicking the hint focuses the field, and the queued characters reach it in the next frames.
    ImGui::GetIO().AddInputCharactersUTF8("volmet");
    frames(3);
    EXPECT_EQ(app.memory_filter, "volmet");
    click(rest_); // the field lets go of its text
    // Case folded; the category's header opens on what it found.
    EXPECT_TRUE(drawn_.find("Shannon Volmet (DX)"));
    EXPECT_TRUE(drawn_.find("Gander Volmet Canada"));
    EXPECT_FALSE(drawn_.find("SIGNAUX HORAIRES"));
    EXPECT_FALSE(drawn_.find("RFI Afrique"));

    app.memory_filter = "zzz";
    frames(2);
    EXPECT_TRUE(drawn_.find("Aucune mémoire ne correspond au filtre."));
    // A comma works as the decimal point in the filter.
    app.memory_filter = "9,9";
    frames(2);
    EXPECT_TRUE(drawn_.find("Voice of America (Grandes ondes/SW)")) << "9.900000 MHz";

    // Kept from frame to frame; gone once the window is closed.
    app.show_memories_window = false;
    frames(2);
    EXPECT_TRUE(app.memory_filter.empty());
}

TEST_F(ManagerWindow, EditingShowsSaveAndCancelAndCancelReturnsToAdding) {
    edit_memory(app, *listed("Gander Volmet Canada"));
    frames(2);
    EXPECT_TRUE(drawn_.find("Modifier la mémoire"));
    EXPECT_TRUE(drawn_.find("Enregistrer les Modifications"));
    EXPECT_FALSE(drawn_.find("➕ Ajouter à la Base"));
    const auto save = drawn_.find("Enregistrer les Modifications");
    const auto cancel = drawn_.find("Annuler");
    ASSERT_TRUE(save && cancel);
    EXPECT_LT(save->max.x, cancel->min.x);

    ASSERT_TRUE(click_text("Annuler"));
    EXPECT_TRUE(drawn_.find("➕ Ajouter une mémoire"));
    EXPECT_FALSE(drawn_.find("Annuler"));
    // After Annuler the database still matches the list in memory, so cancelling wrote nothing.
    EXPECT_EQ(init_and_load_memories(), app.memories);
}

TEST_F(ManagerWindow, FailedAddKeepsTheEntryAndShowsTheErrorInRed) {
    // A trigger that aborts every insert into memories makes the add fail inside the database.
    ASSERT_FALSE(open_database().execute("CREATE TRIGGER full BEFORE INSERT ON memories BEGIN "
                                         "SELECT RAISE(ABORT, 'database or disk is full'); END;"));
    app.memory_form.name = "Balise";
    app.memory_form.frequency_text = "14.074";
    frames(2);
    ASSERT_TRUE(click_text("➕ Ajouter à la Base"));
    const auto error = drawn_.find("Échec de l'enregistrement");
    ASSERT_TRUE(error);
    // The error is drawn in (255, 82, 82), and both form fields keep what was typed.
    EXPECT_EQ(error->colour, rgba(255, 82, 82));
    EXPECT_EQ(app.memory_form.name, "Balise");
    EXPECT_EQ(app.memory_form.frequency_text, "14.074");
}

TEST_F(ManagerWindow, InvalidFormDisablesTheAddButton) {
    app.memory_form.name = "Balise";
    // The leading space makes the frequency text invalid, so the click adds nothing and the count
    // stays 23. With "7,074" the comma is read as a decimal point, giving 7 074 000 Hz. The memory
    // takes the category the form started with.
    app.memory_form.frequency_text = " 7.074";
    frames(2);
    ASSERT_TRUE(click_text("➕ Ajouter à la Base"));
    EXPECT_EQ(app.memories.size(), 23u);
    app.memory_form.frequency_text = "7,074";
    frames(2);
    ASSERT_TRUE(click_text("➕ Ajouter à la Base"));
    ASSERT_TRUE(listed("Balise"));
    EXPECT_EQ(listed("Balise")->frequency, 7074000u);
    EXPECT_EQ(listed("Balise")->category, "📻 RADIODIFFUSION (SWL)");
}

TEST_F(ManagerWindow, TypingInTheCategoryKeepsItsEmojiAndAQuickPickSetsIt) {
    const auto field = drawn_.find("RADIODIFFUSION (SWL)");
    ASSERT_TRUE(field);
    click(field->centre());
    ImGuiIO& io = ImGui::GetIO();
    // End, mapped to index 1 in SetUp, moves the cursor past the text, so " 2" is appended after
    // the category with its emoji kept.
    io.KeysDown[1] = true; // End
    frame(rest_);
    io.KeysDown[1] = false;
    io.AddInputCharactersUTF8(" 2");
    frames(2);
    EXPECT_EQ(app.memory_form.category, "📻 RADIODIFFUSION (SWL) 2");

    // The quick pick replaces the whole category, emoji included.
    ASSERT_TRUE(click_text("Aéro"));
    EXPECT_EQ(app.memory_form.category, "✈️ AVIATION & VOLMET");
}

class MemTab : public MemoryViews {
  protected:
    void SetUp() override {
        MemoryViews::SetUp();
        // insert_memory must return std::nullopt. Reloading then gives 24 memories: the 23 presets
        // plus "Essais".
        ASSERT_EQ(insert_memory("Essais", "FT8 20m", 14074000, Mode::Usb, true, 1, 0), std::nullopt);
        app.memories = init_and_load_memories();
        app.list_tab = 1;
        frames(3);
    }
};

TEST_F(MemTab, HeadingsRowsAndTheHighlightWithinOneKilohertz) {
    const auto heading = in_list_card("Essais");
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->colour, rgba(255, 200, 100));
    const auto frequency = in_list_card("14.074");
    ASSERT_TRUE(frequency);
    EXPECT_EQ(frequency->colour, rgba(255, 255, 255));
    const auto mode = in_list_card("[USB]");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->colour, rgba(96, 96, 96));
    EXPECT_TRUE(in_list_card("FT8 20m"));
    EXPECT_TRUE(above(heading, frequency));
    EXPECT_TRUE(in_list_card("⏰ SIGNAUX HORAIRES"));
    EXPECT_TRUE(in_list_card("03.330")) << "six characters, zero-padded";

    // (14, 50, 16, 40) premultiplied over the card's (28, 28, 33).
    const ImU32 highlight = rgba(14 + 28 * 215 / 255, 50 + 28 * 215 / 255, 16 + 33 * 215 / 255);
    struct Case {
        std::uint64_t tuned;
        bool highlighted;
    };
    // The highlight covers 1000 Hz on either side, inclusive. 14 073 000 and 14 075 000 Hz are
    // lit; 14 072 999 and 14 075 001 Hz, 1001 Hz away, are not.
    for (const Case c : {Case{14073000, true}, Case{14075000, true}, Case{14075001, false},
                         Case{14072999, false}, Case{14074000, true}}) {
        SCOPED_TRACE(c.tuned);
        app.radio.active().hz = c.tuned;
        frames(2);
        EXPECT_EQ(vertices_of(highlight) > 0, c.highlighted);
    }
}

TEST_F(MemTab, ClickOnARowRecallsIt) {
    test_support::CommandProbe probe(app);
    ASSERT_TRUE(click_text("CHU Canada (Standard)"));
    EXPECT_EQ(app.radio.active().hz, 3330000u);
    EXPECT_EQ(app.radio.vfo[0].hz, 3330000u);
    EXPECT_EQ(app.radio.active().mode, Mode::Am);
    // As in the manager window, a recall sends four commands.
    EXPECT_EQ(probe.drain().size(), 4u);
}

TEST_F(MemTab, TheFilterKeepsTheMatchingRows) {
    // "14074" matches the frequency's digits, and "essais" matches the category whatever its case.
    app.memory_tab_filter = "14074";
    frames(2);
    EXPECT_TRUE(in_list_card("FT8 20m"));
    EXPECT_FALSE(in_list_card("CHU Canada (Standard)"));
    app.memory_tab_filter = "essais";
    frames(2);
    EXPECT_TRUE(in_list_card("FT8 20m"));
    app.memory_tab_filter = "rien de tel";
    frames(2);
    EXPECT_TRUE(in_list_card("Aucune mémoire ne correspond au filtre."));
    // The card takes its new height in the frames after.
    app.memory_tab_filter.clear();
    frames(4);
    EXPECT_TRUE(in_list_card("CHU Canada (Standard)"));
}

TEST_F(MemTab, EmptyListSaysSo) {
    app.memories.clear();
    frames(2);
    // The tab's empty message is shorter than the manager's.
    EXPECT_TRUE(drawn_.find("Aucune mémoire."));
}

} // namespace
} // namespace kestrane
