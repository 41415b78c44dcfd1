// Reading an open file to its end.
#pragma once

#include "support/unique_fd.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

namespace kestrane {

// Appends everything left to read to `text`, or the first `limit` bytes of it;
// 0, or the errno of a failed read.
inline int read_to_end(const UniqueFd& file, std::string& text, std::size_t limit = SIZE_MAX) {
    char buffer[65536];
    for (std::size_t left = limit; left > 0;) {
        const ssize_t got = ::read(file.get(), buffer, left < sizeof buffer ? left : sizeof buffer);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        left -= static_cast<std::size_t>(got);
    }
    return 0;
}

} // namespace kestrane
