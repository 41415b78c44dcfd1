// The data-folder rule of an installed program (Windows): the option, the
// portable marker, a memories.db already there, then the application data folder.
#include "system/portable_data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrane {
namespace {

namespace fs = std::filesystem;

TEST(PortableDataFolder, ChoiceFollowsTheOptionTheMarkerTheDatabasesAndAppData) {
    // Absolute on either system ("/" or "C:\\"); from char8_t text, which Windows
    // would otherwise read in its code page.
    const fs::path root = fs::current_path().root_path();
    // The paths are built from char8_t text so that the accented folder names keep their
    // characters on Windows as well as on Linux.
    const fs::path started = root / u8"Users/Opérateur/Documents";
    const fs::path program = root / "Kestrane portable";
    const fs::path app_data = root / u8"Users/Opérateur/AppData/Roaming";
    const std::string option = (root / "radio").string();
    struct Case {
        const char* what;
        PortableDataFolderInputs inputs;
        fs::path folder;
        bool create;
    };
    // Every case built here has no --data-dir option, and its three flags, in order, say whether
    // memories.db is in the folder it was started from, whether memories.db is beside the program,
    // and whether the portable marker is there.
    auto inputs = [&](bool working_db, bool program_db, bool marker) {
        return PortableDataFolderInputs{{}, started, program, app_data, working_db, program_db, marker};
    };
    // The order checked is the option, then the marker, then a memories.db where it was started,
    // then one beside the program, then the Kestrane folder in the application data folder. Only
    // folders from the option or the application data default are to be created. A relative option
    // resolves against the starting folder, so "données/../Mémoires" becomes started/Mémoires.
    const Case cases[] = {
        {"installed: nothing beside it", inputs(false, false, false), app_data / "Kestrane", true},
        {"the marker beside the program", inputs(false, false, true), program, false},
        {"the marker wins over a memories.db where it was started", inputs(true, false, true), program,
         false},
        {"the marker and its own memories.db", inputs(false, true, true), program, false},
        {"a memories.db where it was started", inputs(true, false, false), started, false},
        {"a memories.db where it was started, before its own", inputs(true, true, false), started, false},
        {"a memories.db beside the program", inputs(false, true, false), program, false},
        {"--data-dir wins over the marker",
         {option, started, program, app_data, true, true, true},
         root / "radio",
         true},
        {"--data-dir relative, accented",
         {"données/../Mémoires", started, program, app_data, false, false, true},
         started / u8"Mémoires",
         true},
        {"no application data folder: the working folder",
         {{}, started, program, {}, false, false, false},
         started,
         false},
        {"no application data folder, the marker still counts",
         {{}, started, program, {}, false, false, true},
         program,
         false},
    };
    // SCOPED_TRACE puts the case's description on any failure inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DataFolderChoice choice = choose_portable_data_folder(c.inputs);
        EXPECT_EQ(choice.folder, c.folder);
        EXPECT_EQ(choice.create, c.create);
    }
}

} // namespace
} // namespace kestrane
