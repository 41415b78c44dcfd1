// Opens addresses with xdg-open, the desktop's own choice of browser.
#pragma once

#include "gui/app/url_opener.h"

namespace kestrane {

class XdgUrlOpener final : public UrlOpener {
  public:
    // Starts xdg-open with the address as its one argument, without a shell; the
    // child is reaped by a thread of its own.
    std::optional<std::string> open_url(const std::string& url) override;
};

} // namespace kestrane
