// A working folder that refuses every file: the database gives empty results and
// the help its built-in text, and nothing fails louder than that.
#include "database/database.h"
#include "gui/app/help_text.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace kestrane {
namespace {

using test_support::InTempFolder;

// A working folder where nothing can be created. Permission bits do not stop root,
// but a folder that has been removed while it is the working directory stops anyone.
TEST_F(InTempFolder, RemovedWorkingFolderGivesEmptyResultsAndTheBuiltInHelp) {
    std::filesystem::create_directory("gone");
    std::filesystem::current_path("gone");
    std::filesystem::remove(folder_.path() / "gone");

    EXPECT_TRUE(init_and_load_memories().empty());
    EXPECT_TRUE(load_settings().empty());
    EXPECT_TRUE(save_settings({{"af_gain", "60"}}));
    EXPECT_EQ(load_help_text(), kBuiltInHelpText);
    std::string text = "kept";
    EXPECT_FALSE(reload_help_text(text));
    EXPECT_EQ(text, "kept");
}

TEST_F(InTempFolder, ReadOnlyWorkingFolderGivesTheBuiltInHelp) {
    std::filesystem::permissions(".",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::access(".", W_OK) == 0) GTEST_SKIP() << "permission bits do not stop this user (root)";

    EXPECT_TRUE(init_and_load_memories().empty());
    EXPECT_EQ(load_help_text(), kBuiltInHelpText);
    EXPECT_FALSE(std::filesystem::exists("info.txt"));
}

} // namespace
} // namespace kestrane
