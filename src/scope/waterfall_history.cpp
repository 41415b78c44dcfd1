#include "waterfall_history.h"

#include "system/atomic_file.h"
#include "system/plain_file.h"
#include "waterfall.h"

namespace kestrane {

void load_waterfall_history(ScopeState& scope, const std::filesystem::path& file) {
    const std::size_t width = static_cast<std::size_t>(scope.waterfall_width);
    // Without a row length the file cannot be cut into rows: it is not read.
    if (width > 0) {
        // The rows the picture can show, whatever the file's size.
        const auto limit = static_cast<std::size_t>(scope.waterfall_height) * width;
        const PlainFile read = read_plain_file(file, limit);
        if (read.status == PlainFile::Status::Read) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(read.content.data());
            for (std::size_t at = 0; at + width <= read.content.size(); at += width)
                scope.history.emplace_back(bytes + at, bytes + at + width);
        }
    }
    render_waterfall(scope);
}

std::optional<std::string> save_waterfall_history(const ScopeState& scope,
                                                  const std::filesystem::path& file) {
    std::string content;
    std::size_t total = 0;
    for (const auto& row : scope.history) total += row.size();
    content.reserve(total);
    for (const auto& row : scope.history) content.append(row.begin(), row.end());
    return replace_file_atomically(file, content);
}

} // namespace kestrane
