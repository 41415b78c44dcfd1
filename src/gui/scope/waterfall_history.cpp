#include "waterfall_history.h"

#include "database/atomic_file.h"
#include "waterfall.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrane {
namespace {

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The whole content of a plain file; nothing for anything else or on a read error.
std::optional<std::string> read_plain_file(const std::filesystem::path& file) {
    // O_NONBLOCK: a FIFO in the file's place must not hang the start-up.
    const Descriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (in.fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in.fd, buffer, sizeof buffer);
        if (got == 0) return content;
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace

void load_waterfall_history(ScopeState& scope, const std::filesystem::path& file) {
    const std::size_t width = static_cast<std::size_t>(scope.waterfall_width);
    // Without a row length the file cannot be cut into rows: it is not read.
    if (width > 0) {
        if (const auto content = read_plain_file(file)) {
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
