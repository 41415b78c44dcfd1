// Reading a whole plain file without ever waiting on what stands under its name:
// a FIFO, a device such as /dev/zero or a directory is refused, not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kestrane {

struct PlainFile {
    enum class Status {
        Read,     // `content` holds the whole file (or its first `limit` bytes)
        Missing,  // nothing at all under the name (a dangling link is not missing)
        NotPlain, // a FIFO, a device or a socket
        Failed,   // `error` holds the errno (EISDIR for a directory)
    };
    Status status = Status::Failed;
    std::string content;
    int error = 0;
};

PlainFile read_plain_file(const std::filesystem::path& path, std::size_t limit = SIZE_MAX);

} // namespace kestrane
