// Whole-file writes on Windows: a temporary file beside the target, flushed to
// disk, then moved over it (MoveFileExW replaces in one step on NTFS).
#include "system/atomic_file_steps.h"

#include "wide_text.h"

#include <windows.h>

#include <algorithm>
#include <random>
#include <string_view>

namespace kestrane {
namespace {

// "<name>.tmp-" and six letters or digits, as mkstemp names them on Linux, so that
// the temporaries of killed writes are found the same way.
std::wstring temporary_suffix(std::mt19937_64& random) {
    constexpr std::wstring_view kCharacters =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::wstring suffix = L".tmp-";
    for (int i = 0; i < 6; ++i) suffix += kCharacters[random() % kCharacters.size()];
    return suffix;
}

} // namespace

std::optional<std::string> write_temporary(const std::filesystem::path& path, std::string_view content,
                                           std::filesystem::path& temporary) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
        std::filesystem::path candidate = path;
        candidate += temporary_suffix(random);
        file = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            temporary = candidate;
            break;
        }
        if (GetLastError() != ERROR_FILE_EXISTS || attempt == 100) return windows_error_text(GetLastError());
    }
    bool ok = true;
    DWORD error = 0;
    while (ok && !content.empty()) {
        DWORD wrote = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
        ok = WriteFile(file, content.data(), chunk, &wrote, nullptr) && wrote > 0;
        if (ok) content.remove_prefix(wrote);
    }
    if (ok) ok = FlushFileBuffers(file);
    if (!ok) error = GetLastError();
    if (!CloseHandle(file) && ok) {
        ok = false;
        error = GetLastError();
    }
    if (!ok) return windows_error_text(error);
    return std::nullopt;
}

std::optional<std::string> place_temporary(const std::filesystem::path& temporary,
                                           const std::filesystem::path& path, bool replace) {
    // Without MOVEFILE_REPLACE_EXISTING an existing file is never replaced.
    const DWORD flags = (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH;
    if (!MoveFileExW(temporary.c_str(), path.c_str(), flags)) return windows_error_text(GetLastError());
    return std::nullopt;
}

} // namespace kestrane
