// A private X server for window tests: Xvfb on a display it picks itself
// (-displayfd), so tests side by side never share a screen, a pointer or the
// keyboard focus; and the child-process handling it shares with the programs
// the tests start on it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace kestrane::test_support {

inline std::string shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

inline bool wait_until(std::chrono::seconds limit, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

// A child process; killed at the end of the test if still running.
class Child {
  public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0 && !status_) {
            kill(pid_, stop_signal_);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    bool exited() const {
        if (status_) return true;
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }
    // The exit status once the process ended within `limit`.
    std::optional<int> wait_exit(std::chrono::seconds limit) const {
        wait_until(limit, [this] { return exited(); });
        return status_;
    }

  protected:
    pid_t pid_ = -1;
    int stop_signal_ = SIGKILL;
    mutable std::optional<int> status_;
};

// A private Xvfb; its display number comes back through -displayfd.
class XServer : public Child {
  public:
    // `screen`: width x height x depth, as Xvfb takes it.
    explicit XServer(const std::string& screen = "1300x900x24") {
        stop_signal_ = SIGTERM; // lets it remove its socket and lock file
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(pipe_fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(pipe_fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipe_fds[1]);
        std::string number;
        char c;
        while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(pipe_fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    const std::string& display() const { return display_; }
    // A command line run against this server.
    std::string run(const std::string& command) const {
        return shell("export DISPLAY=" + display_ + "; " + command);
    }

  private:
    std::string display_;
};

} // namespace kestrane::test_support
