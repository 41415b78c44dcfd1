// Reading an open file to its end.
#pragma once

#include "support/unique_fd.h"

#include <cerrno>
#include <cstddef>
#include <string>
#include <unistd.h>

namespace kestrane {

// Appends everything left to read to `text`; 0, or the errno of a failed read.
inline int read_to_end(const UniqueFd& file, std::string& text) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace kestrane
