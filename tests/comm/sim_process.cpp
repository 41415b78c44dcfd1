#include "sim_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrane::test {

SimProcess::SimProcess(std::vector<std::string> options) {
    std::string dir_template = (std::filesystem::temp_directory_path() / "kestrane-sim-XXXXXX").string();
    if (!::mkdtemp(dir_template.data())) {
        failure_ = "mkdtemp failed";
        return;
    }
    dir_ = dir_template;
    log_path_ = dir_ + "/frames.log";

    int in_pipe[2], out_pipe[2];
    if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0) {
        failure_ = "pipe failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);

    std::vector<std::string> args = {KESTRANE_SIM_PATH, "--log", log_path_};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&pid_, KESTRANE_SIM_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    to_sim_ = in_pipe[1];
    from_sim_ = out_pipe[0];
    if (rc != 0) {
        pid_ = -1;
        failure_ = std::string("cannot start the simulator: ") + std::strerror(rc);
        return;
    }
    const auto first = read_line(std::chrono::seconds(20));
    if (!first || first->empty()) {
        failure_ = "the simulator printed no device";
        return;
    }
    device_ = *first;
}

SimProcess::~SimProcess() {
    if (to_sim_ >= 0) {
        command("quit");
        ::close(to_sim_);
    }
    if (pid_ > 0) {
        // Give it time to leave by itself; end it by its id otherwise.
        int status = 0;
        bool gone = false;
        for (int i = 0; i < 200 && !gone; ++i) {
            gone = ::waitpid(pid_, &status, WNOHANG) == pid_;
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!gone) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
    if (from_sim_ >= 0) ::close(from_sim_);
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

void SimProcess::command(const std::string& line) {
    if (to_sim_ < 0) return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(to_sim_, text.data(), text.size());
}

std::optional<std::string> SimProcess::read_line(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto nl = pending_.find('\n');
        if (nl != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) return std::nullopt;
        pollfd p{from_sim_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(from_sim_, buf, sizeof buf);
        if (n <= 0) return std::nullopt;
        pending_.append(buf, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> SimProcess::state(const std::string& key) {
    command("state");
    for (int i = 0; i < 10; ++i) {
        const auto line = read_line(std::chrono::seconds(10));
        if (!line) return std::nullopt;
        if (line->rfind("state ", 0) != 0) continue;
        std::istringstream words(*line);
        std::string word;
        while (words >> word)
            if (word.rfind(key + "=", 0) == 0) return word.substr(key.size() + 1);
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<LoggedFrame> SimProcess::log() const {
    std::vector<LoggedFrame> frames;
    std::ifstream in(log_path_, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    // A line still being written is left for the next look.
    text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        LoggedFrame f;
        if (!(words >> f.ms)) continue;
        std::string byte;
        while (words >> byte) f.bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
        frames.push_back(std::move(f));
    }
    return frames;
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
    return out;
}

} // namespace kestrane::test
