#include "stale_temporaries.h"

#include <system_error>
#include <vector>

namespace kestrane {

bool is_temporary_of(const std::filesystem::path& path, const std::filesystem::path& candidate) {
    constexpr std::size_t kUniquePart = 6; // the XXXXXX of the name's pattern
    // In the system's own characters: no conversion to fail on a name in any script.
    const auto prefix = path.filename().native() + std::filesystem::path(".tmp-").native();
    const auto name = candidate.filename().native();
    return name.size() == prefix.size() + kUniquePart && name.compare(0, prefix.size(), prefix) == 0;
}

void remove_stale_temporaries(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return;
    std::vector<std::filesystem::path> stale;
    for (const auto& entry : entries) {
        std::error_code ignored;
        if (is_temporary_of(path, entry.path()) && entry.is_regular_file(ignored))
            stale.push_back(entry.path());
    }
    for (const auto& file : stale) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
}

} // namespace kestrane
