#include "portable_data_folder.h"

namespace kestrane {

DataFolderChoice choose_portable_data_folder(const PortableDataFolderInputs& inputs) {
    namespace fs = std::filesystem;
    if (inputs.data_dir) {
        // The option is UTF-8 whatever the system's code page.
        const std::u8string typed(inputs.data_dir->begin(), inputs.data_dir->end());
        return {(inputs.working_folder / fs::path(typed)).lexically_normal(), true};
    }
    // Used as it is, like a folder that already holds a memories.db.
    if (inputs.program_has_marker) return {inputs.program_folder, false};
    if (inputs.working_has_database) return {inputs.working_folder, false};
    if (inputs.program_has_database) return {inputs.program_folder, false};
    // Without a known application data folder the working folder stays in use, as before.
    if (inputs.app_data.empty()) return {inputs.working_folder, false};
    return {inputs.app_data / kAppDataFolderName, true};
}

} // namespace kestrane
