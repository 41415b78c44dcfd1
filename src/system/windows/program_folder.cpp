/*
 * Finds the running executable's folder from its own module path, or returns an empty path if
 * Windows cannot give it.
 */
#include "program_folder.h"

#include <windows.h>

#include <string>
#include <vector>

namespace kestrane {

std::filesystem::path program_folder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // A length equal to the buffer size means the path was cut off, so the buffer doubles and
        // the call repeats.
        if (length < buffer.size())
            return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace kestrane
