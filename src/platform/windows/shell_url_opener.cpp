/*
 * Hands only http and https addresses to the Windows shell's open verb and returns nothing on
 * success, or a French error text: for a refused scheme, or from ShellExecuteW's result (zero
 * counts as out of memory) or the thread's last error.
 */
#include "shell_url_opener.h"

#include "wide_text.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

namespace kestrane {

std::optional<std::string> ShellUrlOpener::open_url(const std::string& url) {
    const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (!web) return "adresse refusée (ni http ni https)";
    const std::wstring wide = to_wide(url);
    const auto result = reinterpret_cast<std::intptr_t>(
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32.
    if (result > 32) return std::nullopt;
    return "navigateur introuvable : " + windows_error_text(static_cast<unsigned long>(result == 0 ? ERROR_OUTOFMEMORY : GetLastError()));
}

} // namespace kestrane
