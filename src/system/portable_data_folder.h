// The data folder where a program is installed into a folder it cannot write
// (Windows): --data-dir when given; else its own folder when the portable marker
// lies beside it (the portable zip ships one); else the folder it was started
// from, or its own folder, when either already holds a memories.db (a portable
// copy on a USB stick keeps its files beside it); else the user's application
// data folder.
#pragma once

#include "data_folder.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kestrane {

struct PortableDataFolderInputs {
    std::optional<std::string> data_dir;  // --data-dir, as typed
    std::filesystem::path working_folder; // absolute
    std::filesystem::path program_folder; // the folder of the executable
    std::filesystem::path app_data;       // %APPDATA%; empty when unknown
    bool working_has_database = false;
    bool program_has_database = false;
    bool program_has_marker = false; // kPortableMarkerFile beside the executable
};

inline constexpr const char* kAppDataFolderName = "Kestrane";
inline constexpr const char* kPortableMarkerFile = "portable.txt";

DataFolderChoice choose_portable_data_folder(const PortableDataFolderInputs& inputs);

// The inputs as this process sees them (Windows).
PortableDataFolderInputs current_portable_data_folder_inputs(std::optional<std::string> data_dir);

} // namespace kestrane
