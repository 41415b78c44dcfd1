// The data-folder rule: which folder holds the program's files, and how it is
// created and entered.
#include "helpers/temp_folder.h"
#include "system/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/stat.h>

namespace kestrane {
namespace {

namespace fs = std::filesystem;

// Inputs are the --data-dir option, the working folder, HOME, XDG_DATA_HOME and whether
// memories.db is already in home. An option is resolved against the working folder and normalised:
// "k/../data" from /srv/radio gives /srv/radio/data, which is created. Started in home, an
// absolute XDG_DATA_HOME or else HOME/.local/share is used, with a kestrane subfolder that is
// created, unless memories.db already sits in home. Any other start, or an empty HOME, keeps the
// working folder and creates nothing.
TEST(DataFolder, ChoiceFollowsTheOptionTheHomeFolderAndTheWorkingFolder) {
    struct Case {
        const char* what;
        DataFolderInputs inputs;
        const char* folder;
        // Whether enter_data_folder must make the folder when it is missing.
        bool create;
    };
    const Case cases[] = {
        {"started from home, as a launcher does",
         {{}, "/home/op", "/home/op", "", false},
         "/home/op/.local/share/kestrane",
         true},
        {"home given with a trailing slash",
         {{}, "/home/op", "/home/op/", "", false},
         "/home/op/.local/share/kestrane",
         true},
        {"XDG_DATA_HOME is honoured",
         {{}, "/home/op", "/home/op", "/data/xdg", false},
         "/data/xdg/kestrane",
         true},
        {"a relative XDG_DATA_HOME is ignored",
         {{}, "/home/op", "/home/op", "xdg", false},
         "/home/op/.local/share/kestrane",
         true},
        {"memories.db already in home stays in use",
         {{}, "/home/op", "/home/op", "/data/xdg", true},
         "/home/op",
         false},
        {"another working folder, as always",
         {{}, "/srv/radio", "/home/op", "/data/xdg", false},
         "/srv/radio",
         false},
        {"a folder inside home is not home",
         {{}, "/home/op/radio", "/home/op", "", false},
         "/home/op/radio",
         false},
        {"no HOME: the working folder", {{}, "/home/op", "", "", false}, "/home/op", false},
        {"--data-dir, absolute", {"/mnt/k", "/home/op", "/home/op", "/data/xdg", true}, "/mnt/k", true},
        {"--data-dir, relative to the working folder",
         {"k/../data", "/srv/radio", "/home/op", "", false},
         "/srv/radio/data",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DataFolderChoice choice = choose_data_folder(c.inputs);
        // Compared as paths, so a trailing slash on HOME must not leave a doubled separator in the
        // result.
        EXPECT_EQ(choice.folder, fs::path(c.folder));
        EXPECT_EQ(choice.create, c.create);
    }
}

// Each missing level is made, the last one with mode 0700, and the process then changes into it.
// The paths are compared canonically because the temporary path may pass through a symlink.
TEST(DataFolder, EnteringCreatesTheMissingFoldersPrivateAndWorksInside) {
    test_support::TempFolder dir;
    const fs::path folder = dir.path() / "home" / ".local" / "share" / "kestrane";
    ASSERT_EQ(enter_data_folder({folder, true}), std::nullopt);
    EXPECT_EQ(fs::current_path(), fs::canonical(folder));
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // Masking with 0777 keeps only the permission bits: owner read, write and search, and nothing
    // for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // An existing folder is entered as it is.
    ASSERT_EQ(enter_data_folder({dir.path(), true}), std::nullopt);
    EXPECT_EQ(fs::current_path(), fs::canonical(dir.path()));
}

// Each failure returns a message and leaves the current folder where it was.
TEST(DataFolder, AFolderThatCannotBeMadeIsAnErrorAndLeavesNothingBehind) {
    test_support::TempFolder dir;
    std::ofstream(dir.path() / "a-file") << "x";
    struct Case {
        const char* what;
        fs::path folder;
    };
    const Case cases[] = {
        {"under a file", dir.path() / "a-file" / "kestrane"},
        {"a file itself", dir.path() / "a-file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto error = enter_data_folder({c.folder, true});
        ASSERT_TRUE(error);
        // The message is in French and quotes the folder's path, so the user sees which folder
        // failed.
        EXPECT_NE(error->find("dossier de données « " + c.folder.string() + " »"), std::string::npos)
            << *error;
        EXPECT_EQ(fs::current_path(), fs::canonical(dir.path()));
    }
    // A name too long for the system, below two folders still to be made: both
    // are taken away again.
    const auto error = enter_data_folder({dir.path() / "new" / "deeper" / std::string(300, 'x'), true});
    ASSERT_TRUE(error);
    EXPECT_FALSE(fs::exists(dir.path() / "new"));
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir.path()), fs::directory_iterator()),
              std::vector<fs::path>{dir.path() / "a-file"});
}

// With create false the folder is neither made nor checked: the call succeeds, and the current
// folder stays the temporary one.
TEST(DataFolder, TheWorkingFolderIsKeptAsItIs) {
    test_support::TempFolder dir;
    // Not created, not checked: a read-only working folder still runs, without persistence.
    EXPECT_EQ(enter_data_folder({dir.path() / "not-there", false}), std::nullopt);
    EXPECT_EQ(fs::current_path(), fs::canonical(dir.path()));
    EXPECT_FALSE(fs::exists(dir.path() / "not-there"));
}

} // namespace
} // namespace kestrane
