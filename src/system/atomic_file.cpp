#include "system/atomic_file.h"

#include "support/stale_temporaries.h"
#include "system/atomic_file_steps.h"

#include <system_error>

namespace kestrane {
namespace {

// Removes the temporary file unless released.
struct TempFile {
    std::filesystem::path path;
    ~TempFile() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove(path, ignored);
    }
};

} // namespace

std::optional<std::string> replace_file_atomically(const std::filesystem::path& path,
                                                   std::string_view content) {
    TempFile temp;
    if (auto error = write_temporary(path, content, temp.path)) return error;
    if (auto error = place_temporary(temp.path, path, true)) return error;
    temp.path.clear();
    remove_stale_temporaries(path); // those of writes killed before their rename
    return std::nullopt;
}

std::optional<std::string> create_file_atomically(const std::filesystem::path& path,
                                                  std::string_view content) {
    TempFile temp;
    if (auto error = write_temporary(path, content, temp.path)) return error;
    // A name left behind (Linux links it) is removed by TempFile.
    return place_temporary(temp.path, path, false);
}

} // namespace kestrane
