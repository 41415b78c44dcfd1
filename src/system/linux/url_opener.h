// The Linux opener: xdg-open, the desktop's own choice of browser.
#pragma once

#include "system/url_opener.h"

#include <memory>
#include <string>

namespace kestrane {

// Starts `program` (xdg-open but for tests) with the address as its one argument,
// without a shell, with no signal blocked or ignored; the child is reaped by a
// thread of its own.
std::shared_ptr<UrlOpener> xdg_url_opener(std::string program = "xdg-open");

} // namespace kestrane
