// Opens addresses with ShellExecuteW: the user's default browser.
#include "system/url_opener.h"

#include "wide_text.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

namespace kestrane {
namespace {

class ShellUrlOpener final : public UrlOpener {
  public:
    // Only http:// and https:// addresses go to the shell, which would start any
    // program or document named.
    std::optional<std::string> open_url(const std::string& url) override {
        const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
        if (!web) return "adresse refusée (ni http ni https)";
        const std::wstring wide = to_wide(url);
        const auto result = reinterpret_cast<std::intptr_t>(
            ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        // ShellExecuteW reports success with a value above 32.
        if (result > 32) return std::nullopt;
        return "navigateur introuvable : " + windows_error_text(GetLastError());
    }
};

} // namespace

std::shared_ptr<UrlOpener> system_url_opener() {
    return std::make_shared<ShellUrlOpener>();
}

} // namespace kestrane
