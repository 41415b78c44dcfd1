// Opens addresses with xdg-open, the desktop's own choice of browser.
#include "url_opener.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace kestrane {
namespace {

// The window blocks its quit signals in every thread and ignores SIGPIPE; a
// child would inherit both and then ignore SIGTERM and SIGHUP (at logout).
class DefaultSignals {
  public:
    DefaultSignals() {
        posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &all);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~DefaultSignals() { posix_spawnattr_destroy(&attributes_); }
    DefaultSignals(const DefaultSignals&) = delete;
    DefaultSignals& operator=(const DefaultSignals&) = delete;

    const posix_spawnattr_t* get() const { return &attributes_; }

  private:
    posix_spawnattr_t attributes_;
};

class XdgUrlOpener final : public UrlOpener {
  public:
    explicit XdgUrlOpener(std::string program) : program_(std::move(program)) {}
    std::optional<std::string> open_url(const std::string& url) override;

  private:
    std::string program_;
};

std::optional<std::string> XdgUrlOpener::open_url(const std::string& url) {
    std::string program = program_;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const DefaultSignals signals;
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, signals.get(), argv, environ);
    if (error != 0) return program_ + " : " + std::string(std::strerror(error));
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

std::shared_ptr<UrlOpener> xdg_url_opener(std::string program) {
    return std::make_shared<XdgUrlOpener>(std::move(program));
}

std::shared_ptr<UrlOpener> system_url_opener() {
    return xdg_url_opener();
}

} // namespace kestrane
