// The folder that holds every file of the program (memories.db, info.txt, the
// waterfall history, relative backup names). The process works inside it, so
// every relative file name lands there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrane {

// The database file, relative to the working directory: the data folder's mark.
inline constexpr const char* kDatabaseFile = "memories.db";

struct DataFolderInputs {
    std::optional<std::string> data_dir; // --data-dir, as typed
    std::string working_folder;          // absolute; empty when unknown
    std::string home;                    // HOME, resolved; empty when unset
    std::string xdg_data_home;           // XDG_DATA_HOME; empty when unset
    bool home_has_database = false;      // HOME/memories.db exists
};

struct DataFolderChoice {
    std::filesystem::path folder;
    // A folder chosen for the program (the option, or the desktop's data folder):
    // created when missing and refused when it cannot be written.
    bool create = false;
};

// --data-dir wins; then, started from the home folder (as a desktop launcher
// does), the desktop's data folder, unless the home folder already holds a
// memories.db; otherwise the working folder, as it always was.
DataFolderChoice choose_data_folder(const DataFolderInputs& inputs);

// The inputs as this process sees them (Linux).
DataFolderInputs current_data_folder_inputs(std::optional<std::string> data_dir);

// The data folder by this system's rule: choose_data_folder on Linux,
// choose_portable_data_folder on Windows.
DataFolderChoice choose_this_data_folder(std::optional<std::string> data_dir);

// Creates the folder when it is to be created, checks that it can be written and
// makes it the working folder. A French error text on failure, with nothing left
// behind.
std::optional<std::string> enter_data_folder(const DataFolderChoice& choice);

} // namespace kestrane
