// The CSV backup window drawn headless, each of its six buttons clicked by
// injected mouse events against real files and a real memories.db in a temporary folder.
#include "gui/app/csv_import_job.h"
#include "gui/app/eibi_download_job.h"
#include "gui/app/intake.h"
#include "gui/app/startup.h"
#include "gui/view/panels.h"
#include "helpers/csv_import_wait.h"
#include "helpers/eibi_lists_marker.h"
#include "helpers/file_failure_text.h"
#include "helpers/headless_imgui.h"
#include "helpers/injected_input.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kestrane {
namespace {

// The CSV window's title; group() finds the window's child groups by it.
constexpr const char* kTitle = "Importateur / Exportateur CSV";
constexpr int kKeyA = 'A';

using test_support::read_file;
using test_support::write_file;

class CsvWindow : public ::testing::Test {
  protected:
    test_support::HeadlessImGui imgui_{ImVec2(900, 700), false};
    // Declared before app, so the temporary folder exists before SetUp runs start_up.
    test_support::TempFolder dir_;
    AppState app;

    void SetUp() override {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_A] = kKeyA;
        test_support::log_text_to(logged_);
        // start_up fills the app as at launch; the memory tests count on the 23 memories it
        // leaves.
        start_up(app);
        app.show_csv_window = true;
    }

    // One frame of the window; returns the text it drew.
    std::string frame() {
        logged_.clear();
        take_in(app); // as the window loop does before drawing: an import's progress and outcome
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(50, 50), ImGuiCond_Always);
        ImGui::LogToClipboard();
        draw_csv_window(app);
        ImGui::LogFinish();
        ImGui::Render();
        return logged_;
    }

    std::string click_at(ImVec2 at) {
        test_support::click_at([this] { frame(); }, at);
        // The frame after the click shows what the click changed.
        return frame();
    }

    // The framed group whose child window carries `id`.
    static ImGuiWindow* group(const char* id) {
        const ImGuiWindow* parent = ImGui::FindWindowByName(kTitle);
        // ImGui names a child window "Parent/label_ID", so "/settings_" picks the child begun with
        // the label settings. The search gives null until the window has been drawn.
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->ParentWindow == parent && parent != nullptr &&
                std::string(w->Name).find(std::string("/") + id + "_") != std::string::npos)
                return w;
        return nullptr;
    }

    // The item `label` of the group `id`, found by sweeping the pointer over it.
    std::optional<ImVec2> locate(const char* id, const char* label) {
        frame();
        frame(); // a new window and its cards take their size in the first frames
        ImGuiWindow* window = group(id);
        if (window == nullptr) return std::nullopt;
        // The label's ID is taken from the group's own window, because each group has its own
        // Exporter and Importer buttons.
        return test_support::locate_item([this] { frame(); }, window, window->GetID(label));
    }

    std::string click(const char* id, const char* label) {
        const auto at = locate(id, label);
        EXPECT_TRUE(at.has_value()) << id << " " << label;
        if (!at) return {};
        click_at(*at);
        // Imports run on their own thread, so the result is read only once settled() sees none
        // running.
        return settled();
    }

    // Frames until no import runs (bounded), then one more: what it shows.
    std::string settled() {
        // Two minutes bound the wait, so a stuck import fails the test instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (csv_import_running(app) && std::chrono::steady_clock::now() < deadline) {
            frame();
            // The short sleep lets the import thread progress between frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(csv_import_running(app));
        return frame();
    }

    // A button of the question an import asks first.
    std::string answer(const char* label) {
        frame();
        ImGuiWindow* question = ImGui::FindWindowByName("Confirmation##csv_import");
        EXPECT_NE(question, nullptr) << "no question asked";
        if (question == nullptr) return {};
        // The confirmation popup is its own window, so its buttons' IDs are taken from it.
        const auto at = test_support::locate_item([this] { frame(); }, question, question->GetID(label));
        EXPECT_TRUE(at.has_value()) << label;
        if (!at) return {};
        click_at(*at);
        return settled();
    }

    // This is the absolute path the status line reports for a file name.
    static std::string full(const char* name) { return (std::filesystem::current_path() / name).string(); }

    static bool painted(ImU32 colour) {
        const ImGuiWindow* w = ImGui::FindWindowByName(kTitle);
        if (w == nullptr) return false;
        // This scans the window's draw list for a vertex of exactly this colour. It proves the
        // colour was used, not where.
        for (const ImDrawVert& v : w->DrawList->VtxBuffer)
            if (v.col == colour) return true;
        return false;
    }

    std::string logged_;
};

TEST_F(CsvWindow, ShowsTheThreeGroupsAndTheStatusLine) {
    frame();
    const std::string text = frame();
    for (const char* expected :
         {"Gestion des Backups CSV", "Réglages (settings)", "Mémoires (memories)",
          "Base mondiale EiBi (eibi)", "Fichier :", "settings_backup.csv", "memories_backup.csv",
          "eibi_backup.csv", "Exporter", "Importer", "Statut : En attente..."})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    EXPECT_TRUE(painted(IM_COL32(100, 200, 255, 255))) << "the title's blue";
    EXPECT_TRUE(painted(IM_COL32(255, 255, 0, 255))) << "the status line's yellow";
    ImGuiWindow* groups[] = {group("settings"), group("memories"), group("eibi")};
    for (ImGuiWindow* g : groups) ASSERT_NE(g, nullptr);
    // The three groups are stacked top to bottom in this order.
    EXPECT_LT(groups[0]->Pos.y, groups[1]->Pos.y);
    EXPECT_LT(groups[1]->Pos.y, groups[2]->Pos.y);
}

TEST_F(CsvWindow, SettingsButtonsExportAndImportTheTypedFile) {
    const auto field = locate("settings", "##file");
    ASSERT_TRUE(field.has_value());
    click_at(*field);
    test_support::select_all_and_type([this] { frame(); }, kKeyA, "réglages.csv");
    EXPECT_EQ(app.csv_settings_file, "réglages.csv");

    // The status names the file where it really is.
    EXPECT_NE(
        click("settings", "Exporter").find("Statut : Réglages exportés ! (" + full("réglages.csv") + ")"),
        std::string::npos);
    // The export writes the values the app runs with, as key;value lines.
    EXPECT_NE(read_file("réglages.csv").find("\nbaud_rate;115200\n"), std::string::npos)
        << "the running values";

    write_file("réglages.csv", "key;value\nbaud_rate;9600\ntx_lock;1\n");
    EXPECT_NE(click("settings", "Importer").find("Statut : Réglages importés !"), std::string::npos);
    EXPECT_EQ(app.link.baud_rate, 9600u);
    EXPECT_TRUE(app.tx_lock);
}

TEST_F(CsvWindow, MemoriesButtonsExportAndRestoreTheList) {
    EXPECT_NE(click("memories", "Exporter").find("Statut : Mémoires exportées !"), std::string::npos);
    const std::string backup = read_file("memories_backup.csv");
    EXPECT_TRUE(backup.starts_with("category;name;frequency;mode;is_data;filter;preamp\n")) << backup;
    // This line is one of the memories start_up leaves.
    EXPECT_NE(backup.find(";RFI Afrique (Ondes courtes);15300000;AM;0;1;0\n"), std::string::npos);

    // The whole table is replaced only once the operator said so.
    write_file("memories_backup.csv", "h\nMes mémoires;Balise;28200000;CW;0;2;1\n");
    const std::string asked = click("memories", "Importer");
    EXPECT_NE(asked.find("Remplacer les 23 mémoires actuelles par les 1 du fichier « " +
                         full("memories_backup.csv") + " » ?"),
              std::string::npos)
        << asked;
    answer("Annuler");
    // Annuler keeps the 23 memories and clears the pending question.
    EXPECT_EQ(app.memories.size(), 23u);
    EXPECT_FALSE(app.csv_pending);
    click("memories", "Importer");
    EXPECT_NE(answer("Remplacer").find("Statut : Mémoires restaurées !"), std::string::npos);
    ASSERT_EQ(app.memories.size(), 1u);
    EXPECT_EQ(app.memories[0].frequency, 28200000u);
}

TEST_F(CsvWindow, EibiButtonsExportAndImportAndErrorsShowInTheStatus) {
    write_file("eibi_backup.csv", "h\n9790000;RFI;0000-2400;F;Eu\n");
    // The marker lets eibi_lists_refreshed check that a successful import refreshes the EiBi
    // lists.
    test_support::mark_eibi_lists(app);
    click("eibi", "Importer");
    EXPECT_NE(answer("Remplacer").find("Statut : EiBi importée !"), std::string::npos);
    EXPECT_TRUE(test_support::eibi_lists_refreshed(app));
    // Removing the file means the export must write it afresh from the imported table.
    std::filesystem::remove("eibi_backup.csv");
    EXPECT_NE(click("eibi", "Exporter").find("Statut : EiBi exportée !"), std::string::npos);
    EXPECT_EQ(read_file("eibi_backup.csv"),
              "frequency;station;time;language;target\n9790000;RFI;0000-2400;F;Eu\n");

    // A folder that does not exist makes both the export and the import fail, and each failure's
    // text appears in the status.
    app.csv_eibi_file = "missing/eibi.csv";
    using test_support::FileFailure;
    const std::string exported = click("eibi", "Exporter");
    EXPECT_NE(exported.find("Statut : Erreur : " + test_support::write_failure_text(FileFailure::Missing)),
              std::string::npos)
        << exported;
    const std::string imported = click("eibi", "Importer");
    EXPECT_NE(imported.find("Statut : Erreur : " + test_support::read_failure_text(FileFailure::Missing)),
              std::string::npos)
        << imported;
}

// The import's thread held at a progress step until the test lets it go on.
class Gate {
  public:
    // This runs on the import thread at each progress step. It records the count, wakes
    // wait_reached, and then blocks while holding_ is set, for at most two minutes.
    void operator()(std::uint64_t records) {
        std::unique_lock lock(mutex_);
        reached_ = records;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::minutes(2), [this] { return !holding_; });
    }
    // Waits (bounded) until the job stands at a step; its records then.
    std::uint64_t wait_reached() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::minutes(2), [this] { return reached_ != 0; });
        return reached_;
    }
    void hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
        // Clearing reached_ makes the next wait_reached wait for a new step instead of returning
        // the old count.
        reached_ = 0;
    }
    void release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // The gate starts held, so the first progress step blocks without a call to hold().
    bool holding_ = true;
    std::uint64_t reached_ = 0;
};

// A large file read and imported while the window draws frame after frame:
// the progress in the status line, the question and the outcome as before, and
// nothing else imported meanwhile.
TEST_F(CsvWindow, ALargeImportRunsWhileTheWindowKeepsDrawing) {
    constexpr int kRows = 50000;
    std::string file = "category;name;frequency;mode;is_data;filter;preamp\n";
    for (int i = 0; i < kRows; ++i)
        file += "Grande;Mémoire " + std::to_string(i) + ";" + std::to_string(1000000 + i) + ";AM;0;1;0\n";
    file += "Grande;Hors plage;99000000;AM;0;1;0\n";
    write_file("memories_backup.csv", file);
    // The gate is shared, so the hook copied into app keeps it alive for as long as the import
    // thread may call it.
    auto gate = std::make_shared<Gate>();
    app.csv_progress_hook = [gate](std::uint64_t records) { (*gate)(records); };

    const auto at = locate("memories", "Importer");
    ASSERT_TRUE(at.has_value());
    click_at(*at);
    // Progress reaches the status only through take_in in a later frame, so up to five frames are
    // tried.
    const auto shows = [this](const std::string& text) {
        for (int i = 0; i < 5; ++i)
            if (frame().find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_EQ(gate->wait_reached(), kCsvProgressRecords);
    // The count in the status is written with a space between thousands.
    EXPECT_TRUE(shows("Statut : Lecture du fichier : 4 096 lignes…"));
    EXPECT_TRUE(csv_import_running(app));
    EXPECT_FALSE(app.csv_pending) << "asked once the whole file is read";
    gate->release();
    frame();
    const std::string asked = settled();
    EXPECT_NE(asked.find("Remplacer les 23 mémoires actuelles par les 50000 du fichier « " +
                         full("memories_backup.csv") + " » ? (1 ligne refusée : ligne " +
                         std::to_string(kRows + 2) + ")"),
              std::string::npos)
        << asked;

    // The gate is re-armed before answering, so the writing phase also stops at its first progress
    // step.
    gate->hold();
    frame();
    ImGuiWindow* question = ImGui::FindWindowByName("Confirmation##csv_import");
    ASSERT_NE(question, nullptr);
    const auto yes = test_support::locate_item([this] { frame(); }, question, question->GetID("Remplacer"));
    ASSERT_TRUE(yes.has_value());
    click_at(*yes);
    EXPECT_EQ(gate->wait_reached(), kCsvProgressRecords);
    EXPECT_TRUE(shows("Statut : Import en cours : 4 096 lignes…"));
    // Meanwhile the window reads the table as it was, and starts no other import.
    EXPECT_EQ(app.memories.size(), 23u);
    EXPECT_EQ(list_memories().size(), 23u);
    write_file("eibi_backup.csv", "h\n9790000;RFI;0000-2400;F;Eu\n");
    // While the memory import runs, a second import is refused and the download does not start.
    import_eibi_backup(app);
    EXPECT_TRUE(shows("Statut : Import en cours : 4 096 lignes…")) << "the running one goes on saying so";
    start_eibi_download(app);
    EXPECT_FALSE(eibi_download_running(app));

    gate->release();
    const std::string done = settled();
    EXPECT_NE(done.find("Statut : Mémoires restaurées ! (1 ligne refusée : ligne " +
                        std::to_string(kRows + 2) + ") (" + full("memories_backup.csv") + ")"),
              std::string::npos)
        << done;
    EXPECT_EQ(app.memories.size(), static_cast<std::size_t>(kRows));
    // The EiBi table stays empty, which shows that the refused EiBi import never ran.
    EXPECT_EQ(eibi_table_rows(), 0u) << "the refused import did not run";
}

} // namespace
} // namespace kestrane
