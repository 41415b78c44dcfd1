// Opening an address in the system's browser, behind an interface of our own so
// that each platform brings its own and tests bring a recording one.
#pragma once

#include <optional>
#include <string>

namespace kestrane {

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    // Starts the browser on `url`; the reason when it could not be started.
    virtual std::optional<std::string> open_url(const std::string& url) = 0;
};

} // namespace kestrane
