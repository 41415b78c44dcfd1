// Opens addresses with xdg-open, the desktop's own choice of browser.
#include "gui/app/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace kestrane {

namespace {

class XdgUrlOpener final : public UrlOpener {
  public:
    // Starts xdg-open with the address as its one argument, without a shell; the
    // child is reaped by a thread of its own.
    std::optional<std::string> open_url(const std::string& url) override;
};

std::optional<std::string> XdgUrlOpener::open_url(const std::string& url) {
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) return "xdg-open : " + std::string(std::strerror(error));
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child stays a zombie until the program ends: harmless.
    }
    return std::nullopt;
}

} // namespace

std::shared_ptr<UrlOpener> system_url_opener() {
    return std::make_shared<XdgUrlOpener>();
}

} // namespace kestrane
