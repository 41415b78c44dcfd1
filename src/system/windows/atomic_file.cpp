// Whole-file writes on Windows: a temporary file beside the target, flushed to
// disk, then moved over it (MoveFileExW replaces in one step on NTFS).
#include "system/atomic_file.h"
#include "support/stale_temporaries.h"

#include "wide_text.h"

#include <windows.h>

#include <algorithm>
#include <random>
#include <string_view>

namespace kestrane {
namespace {

struct TempFile {
    std::filesystem::path path;
    ~TempFile() {
        if (!path.empty()) DeleteFileW(path.c_str());
    }
};

// "<name>.tmp-" and six letters or digits, as mkstemp names them on Linux, so that
// the temporaries of killed writes are found the same way.
std::wstring temporary_suffix(std::mt19937_64& random) {
    constexpr std::wstring_view kCharacters =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::wstring suffix = L".tmp-";
    for (int i = 0; i < 6; ++i) suffix += kCharacters[random() % kCharacters.size()];
    return suffix;
}

std::optional<std::string> write_temp(const std::filesystem::path& path, std::string_view content,
                                      TempFile& temp) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
        std::filesystem::path candidate = path;
        candidate += temporary_suffix(random);
        file = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            temp.path = candidate;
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

std::optional<std::string> move_into_place(const std::filesystem::path& path, TempFile& temp, DWORD flags) {
    if (!MoveFileExW(temp.path.c_str(), path.c_str(), flags | MOVEFILE_WRITE_THROUGH))
        return windows_error_text(GetLastError());
    temp.path.clear();
    return std::nullopt;
}

} // namespace

std::optional<std::string> replace_file_atomically(const std::filesystem::path& path,
                                                   std::string_view content) {
    TempFile temp;
    if (auto error = write_temp(path, content, temp)) return error;
    if (auto error = move_into_place(path, temp, MOVEFILE_REPLACE_EXISTING)) return error;
    remove_stale_temporaries(path); // those of writes killed before their rename
    return std::nullopt;
}

std::optional<std::string> create_file_atomically(const std::filesystem::path& path,
                                                  std::string_view content) {
    TempFile temp;
    if (auto error = write_temp(path, content, temp)) return error;
    // Without MOVEFILE_REPLACE_EXISTING an existing file is never replaced.
    return move_into_place(path, temp, 0);
}

} // namespace kestrane
