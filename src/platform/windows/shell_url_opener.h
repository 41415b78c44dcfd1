// Opens addresses with ShellExecuteW: the user's default browser.
#pragma once

#include "gui/app/url_opener.h"

namespace kestrane {

class ShellUrlOpener final : public UrlOpener {
  public:
    // Only http:// and https:// addresses are handed to the shell, which would
    // otherwise start any program or document named.
    std::optional<std::string> open_url(const std::string& url) override;
};

} // namespace kestrane
