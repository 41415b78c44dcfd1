// What the window shows when memories.db cannot be used at start: the wait for
// another program's lock in the middle of the window, then the reason in the
// status line of the panel that runs on the defaults.
#include "gui/app/startup.h"
#include "gui/view/panels.h"
#include "helpers/drawn_text.h"
#include "helpers/headless_imgui.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace kestrane {
namespace {

class StartShown : public ::testing::Test {
  protected:
    test_support::HeadlessImGui imgui_;
    test_support::TempFolder folder_;
    test_support::DrawnText drawn_;

    void SetUp() override { drawn_.index_atlas(); }
    template <class Draw> void frame(Draw&& draw) {
        ImGui::NewFrame();
        draw();
        test_support::fail_on_unclosed_scopes();
        ImGui::Render();
        drawn_.read_back();
    }
};

TEST_F(StartShown, TheWaitForTheLockIsSaidInTheMiddleOfTheWindow) {
    for (int i = 0; i < 2; ++i) frame([] { draw_waiting_frame(kDatabaseHeldWaitText); });
    // Drawn in two runs at most: the words either side of the colon's gap.
    const auto run = drawn_.find("memories.db est verrouillé par un autre programme");
    ASSERT_TRUE(run) << "not drawn";
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    EXPECT_LT(std::fabs(run->centre().y - display.y / 2), 20.0f);
    EXPECT_TRUE(drawn_.find("attente…"));
}

TEST_F(StartShown, AFolderInPlaceOfTheDatabaseIsSaidInTheStatusLine) {
    std::filesystem::create_directory("memories.db");
    AppState app;
    start_up(app, check_database());
    for (int i = 0; i < 2; ++i) frame([&] { draw_frame(app); });
    EXPECT_TRUE(drawn_.find("Impossible d'utiliser la base (memories.db est un dossier)")) << app.status_line;
    EXPECT_FALSE(drawn_.find("Prêt (memories.db actif)"));
}

} // namespace
} // namespace kestrane
