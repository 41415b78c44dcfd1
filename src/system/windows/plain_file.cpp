// Reading a whole plain file on Windows: a pipe, a console or a port named like
// a file ("CON", "COM1") is refused, not read.
#include "system/plain_file.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>

namespace kestrane {
namespace {

// Maps the Win32 codes seen here onto errno values; any code not listed becomes EIO.
int errno_for(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    default: return EIO;
    }
}

} // namespace

// Reads at most limit bytes. A longer file comes back as Read holding only its first limit bytes,
// and a missing file or path is reported apart from other failures.
PlainFile read_plain_file(const std::filesystem::path& path, std::size_t limit) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return {missing ? PlainFile::Status::Missing : PlainFile::Status::Failed, {}, errno_for(error)};
    }
    // Directories are refused before CreateFileW is tried.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {PlainFile::Status::Failed, {}, EISDIR};
    // Sharing read, write and delete lets other programs keep using the file while it is read.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {PlainFile::Status::Failed, {}, errno_for(GetLastError())};
    // Closes the handle on every return below.
    struct Closer {
        HANDLE h;
        ~Closer() { CloseHandle(h); }
    } closer{file};
    // A device or a pipe could be endless: only files on disk are read.
    if (GetFileType(file) != FILE_TYPE_DISK) return {PlainFile::Status::NotPlain, {}, 0};
    PlainFile read{PlainFile::Status::Read, {}, 0};
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size))
        read.content.reserve(std::min(static_cast<std::size_t>(size.QuadPart), limit));
    char buffer[65536];
    while (read.content.size() < limit) {
        // For example, with limit 100000 the reads ask for 65536 and then 34464 bytes, and the
        // loop stops exactly at the limit.
        const std::size_t wanted = std::min(sizeof buffer, limit - read.content.size());
        DWORD got = 0;
        if (!ReadFile(file, buffer, static_cast<DWORD>(wanted), &got, nullptr))
            return {PlainFile::Status::Failed, {}, errno_for(GetLastError())};
        // A successful read of zero bytes is the end of the file.
        if (got == 0) break;
        read.content.append(buffer, got);
    }
    return read;
}

} // namespace kestrane
