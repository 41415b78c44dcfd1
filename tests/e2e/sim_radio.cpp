#include "sim_radio.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrane::testing {

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

} // namespace

SimRadio::SimRadio(const std::string& folder, const std::vector<std::string>& options)
    : log_path_(folder + "/sim.log") {
    // A write to a simulator that has already quit must fail, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);

    int in_pipe[2];
    int out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return;
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);

    std::vector<std::string> args = {KESTRANE_SIM_PATH, "--log", log_path_};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const int spawned = posix_spawn(&pid_, KESTRANE_SIM_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_sim_ = in_pipe[1];
    from_sim_ = out_pipe[0];
    if (spawned != 0) {
        pid_ = -1;
        return;
    }
    if (auto first = read_line(milliseconds(10000))) pty_ = *first;
}

SimRadio::~SimRadio() {
    if (to_sim_ >= 0) {
        command("quit");
        close(to_sim_);
    }
    if (pid_ > 0) {
        const auto deadline = SteadyClock::now() + milliseconds(5000);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (SteadyClock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
    }
    if (from_sim_ >= 0) close(from_sim_);
}

void SimRadio::command(const std::string& line) {
    if (to_sim_ < 0) return;
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(to_sim_, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::optional<std::string> SimRadio::read_line(milliseconds limit) {
    const auto deadline = SteadyClock::now() + limit;
    for (;;) {
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0 || from_sim_ < 0) return std::nullopt;
        pollfd p{from_sim_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(from_sim_, buffer, sizeof buffer);
        if (n <= 0) return std::nullopt;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

std::map<std::string, std::string> SimRadio::state() {
    std::map<std::string, std::string> values;
    command("state");
    const auto deadline = SteadyClock::now() + milliseconds(10000);
    while (SteadyClock::now() < deadline) {
        auto line = read_line(std::chrono::duration_cast<milliseconds>(deadline - SteadyClock::now()));
        if (!line) break;
        if (line->rfind("state ", 0) != 0) continue;
        std::istringstream words(line->substr(6));
        std::string word;
        while (words >> word) {
            const auto eq = word.find('=');
            if (eq != std::string::npos) values[word.substr(0, eq)] = word.substr(eq + 1);
        }
        break;
    }
    return values;
}

std::vector<std::string> SimRadio::frames() const {
    std::vector<std::string> result;
    std::ifstream log(log_path_);
    std::string line;
    while (std::getline(log, line)) {
        // "<ms since start> <hex bytes>"; a line still being written has no end yet.
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        std::string hex = line.substr(space + 1);
        while (!hex.empty() && (hex.back() == ' ' || hex.back() == '\r')) hex.pop_back();
        if (hex.size() < 2 || hex.compare(hex.size() - 2, 2, "FD") != 0) continue;
        result.push_back(std::move(hex));
    }
    return result;
}

std::vector<std::string> SimRadio::wait_for_frames(std::size_t count, milliseconds limit) const {
    const auto deadline = SteadyClock::now() + limit;
    for (;;) {
        auto logged = frames();
        if (logged.size() >= count || SteadyClock::now() > deadline) return logged;
        std::this_thread::sleep_for(milliseconds(20));
    }
}

std::optional<std::size_t> SimRadio::wait_for_frame(const std::string& frame, milliseconds limit,
                                                    std::size_t from) const {
    const auto deadline = SteadyClock::now() + limit;
    for (;;) {
        const auto logged = frames();
        for (std::size_t i = from; i < logged.size(); ++i)
            if (logged[i] == frame) return i;
        if (SteadyClock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(milliseconds(20));
    }
}

} // namespace kestrane::testing
