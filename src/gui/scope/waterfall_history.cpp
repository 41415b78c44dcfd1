#include "waterfall_history.h"

#include "database/atomic_file.h"
#include "database/read_to_end.h"
#include "support/unique_fd.h"
#include "waterfall.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

namespace kestrane {
namespace {

// The first `limit` bytes of a plain file; nothing for anything else or on a read error.
std::optional<std::string> read_plain_file(const std::filesystem::path& file, std::size_t limit) {
    // O_NONBLOCK: a FIFO in the file's place must not hang the start-up.
    const UniqueFd in{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (!in) return std::nullopt;
    struct stat info {};
    if (::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string content;
    content.reserve(std::min(static_cast<std::size_t>(info.st_size), limit));
    if (read_to_end(in, content, limit) != 0) return std::nullopt;
    return content;
}

} // namespace

void load_waterfall_history(ScopeState& scope, const std::filesystem::path& file) {
    const std::size_t width = static_cast<std::size_t>(scope.waterfall_width);
    // Without a row length the file cannot be cut into rows: it is not read.
    if (width > 0) {
        // The rows the picture can show, whatever the file's size.
        const auto limit = static_cast<std::size_t>(scope.waterfall_height) * width;
        if (const auto content = read_plain_file(file, limit)) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(content->data());
            for (std::size_t at = 0; at + width <= content->size(); at += width)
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
