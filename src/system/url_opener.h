// Opening an address in the system's browser, behind an interface of our own so
// that each platform brings its own and tests bring a recording one.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace kestrane {

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    // Starts the browser on `url`; the reason when it could not be started.
    virtual std::optional<std::string> open_url(const std::string& url) = 0;
};

// The system's own opener (the desktop's choice of browser); each system brings its own.
std::shared_ptr<UrlOpener> system_url_opener();

} // namespace kestrane
