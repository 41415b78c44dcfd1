// The system's own words for the file failures the tests cause, through the
// program's own error-text functions, so that a test holds in any language: the
// C library's text for a file read, and for a file written glibc's on Linux and
// Windows' own (in the system's language) there.
#pragma once

#include "support/error_text.h"

#ifdef _WIN32
#include "system/windows/wide_text.h"

#include <windows.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>

namespace kestrane::test_support {

enum class FileFailure {
    Missing, // no such file, or (for a write) no such folder
    Folder,  // a folder stands under the file's name
};

// What an import of such a file shows.
inline std::string read_failure_text(FileFailure failure) {
    return std::strerror(failure == FileFailure::Folder ? EISDIR : ENOENT);
}

// What an export to such a file shows.
inline std::string write_failure_text(FileFailure failure) {
#ifdef _WIN32
    return windows_error_text(failure == FileFailure::Folder ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
#else
    return system_error_text(failure == FileFailure::Folder ? EISDIR : ENOENT);
#endif
}

} // namespace kestrane::test_support
