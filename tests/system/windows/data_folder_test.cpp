// Entering the data folder on Windows: a folder to create, and the program's own
// folder chosen while Kestrane was started from another one.
#include "system/data_folder.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrane {
namespace {

namespace fs = std::filesystem;

TEST(WindowsDataFolder, TheChosenFolderBecomesTheWorkingFolder) {
    test_support::TempFolder dir;
    struct Case {
        const char* what;
        fs::path folder;
        bool create;
    };
    // From char8_t text: Windows would read plain char text in its code page.
    const Case cases[] = {
        {"%APPDATA%\\Kestrane, made on first start", dir.path() / u8"Opérateur" / u8"AppData" / u8"Kestrane",
         true},
        {"a portable copy's own folder, started from elsewhere", dir.path() / u8"Clé USB" / u8"Kestrane",
         false},
    };
    fs::create_directories(cases[1].folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::current_path(dir.path());
        ASSERT_EQ(enter_data_folder({c.folder, c.create}), std::nullopt);
        EXPECT_TRUE(fs::equivalent(fs::current_path(), c.folder));
    }
}

TEST(WindowsDataFolder, AFolderThatIsGoneIsAnErrorAndTheWorkingFolderStays) {
    test_support::TempFolder dir;
    const auto error = enter_data_folder({dir.path() / u8"Clé retirée", false});
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("dossier de données « "), std::string::npos) << *error;
    EXPECT_TRUE(fs::equivalent(fs::current_path(), dir.path()));
}

} // namespace
} // namespace kestrane
