#include "system/plain_file.h"

#include "support/read_to_end.h"
#include "support/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace kestrane {

PlainFile read_plain_file(const std::filesystem::path& path, std::size_t limit) {
    // O_NONBLOCK: opening a FIFO must not hang the caller (it changes nothing for files).
    const UniqueFd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (!file) {
        const int error = errno;
        // A dangling link is a name in use too: only a free name counts as missing.
        struct stat info {};
        const bool name_free = error == ENOENT && ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
        return {name_free ? PlainFile::Status::Missing : PlainFile::Status::Failed, {}, error};
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return {PlainFile::Status::Failed, {}, errno};
    if (S_ISDIR(info.st_mode)) return {PlainFile::Status::Failed, {}, EISDIR};
    // A device or a FIFO could be endless (/dev/zero): only plain files are read.
    if (!S_ISREG(info.st_mode)) return {PlainFile::Status::NotPlain, {}, 0};
    PlainFile read{PlainFile::Status::Read, {}, 0};
    read.content.reserve(std::min(static_cast<std::size_t>(info.st_size), limit));
    if (const int error = read_to_end(file, read.content, limit))
        return {PlainFile::Status::Failed, {}, error};
    return read;
}

} // namespace kestrane
