// Opens addresses with xdg-open, the desktop's own choice of browser.
#pragma once

#include "gui/app/url_opener.h"

#include <string>

namespace kestrane {

class XdgUrlOpener final : public UrlOpener {
  public:
    // `program` is xdg-open but for tests.
    explicit XdgUrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}

    // Starts the program with the address as its one argument, without a shell,
    // with no signal blocked or ignored (the window's own mask and dispositions
    // are no business of the browser it starts); the child is reaped by a thread of its own.
    std::optional<std::string> open_url(const std::string& url) override;

  private:
    std::string program_;
};

} // namespace kestrane
