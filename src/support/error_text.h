// The text of a failed write for the operator: a full disk (or a file grown past
// the size the system allows) is said in French first, the system's words after.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace kestrane {

inline constexpr std::string_view kDiskFullText = "disque plein";
// memories.db kept busy by another program past the wait.
inline constexpr std::string_view kDatabaseHeldText = "memories.db est occupé par un autre programme";
// A write the system refused without saying why.
inline constexpr std::string_view kDiskFullOrFailingText = "disque plein ou en erreur";

inline bool is_disk_full_error(int error) {
#ifdef EDQUOT
    if (error == EDQUOT) return true; // Windows' C library has no quotas
#endif
    return error == ENOSPC || error == EFBIG;
}

// "disque plein (<the system's text>)" for a full disk, else the system's text.
inline std::string write_error_text(int error, std::string_view system_text) {
    if (!is_disk_full_error(error)) return std::string(system_text);
    return std::string(kDiskFullText) + " (" + std::string(system_text) + ")";
}

inline std::string system_error_text(int error) {
    return write_error_text(error, std::strerror(error));
}

} // namespace kestrane
