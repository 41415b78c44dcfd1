#include "data_folder.h"
#include "portable_data_folder.h"

namespace kestrane {

namespace fs = std::filesystem;

namespace {

// "/home/op/" and "/home/op/." name the same folder as "/home/op".
fs::path normal(const std::string& text) {
    fs::path path = fs::path(text).lexically_normal();
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    return path;
}

} // namespace

DataFolderChoice choose_data_folder(const DataFolderInputs& inputs) {
    const fs::path working = normal(inputs.working_folder);
    if (inputs.data_dir) return {normal((working / *inputs.data_dir).string()), true};
    const bool started_from_home = !inputs.home.empty() && working == normal(inputs.home);
    if (!started_from_home || inputs.home_has_database) return {working, false};
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules say.
    const fs::path xdg = normal(inputs.xdg_data_home);
    const fs::path base = xdg.is_absolute() ? xdg : normal(inputs.home) / ".local" / "share";
    return {base / "kestrane", true};
}

} // namespace kestrane
