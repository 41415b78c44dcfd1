/*
 * Drives the radio simulator as a child process. start spawns it with its stdin and stdout on
 * pipes, and the constructor then reads the device path the simulator prints first. command writes
 * text lines to it, and read_line reads its replies through the shared buffered_ string. When the
 * frame log is kept, the simulator writes it into a temporary folder, and log, frames,
 * wait_for_frame and mark read that file afresh on every call. stop and the destructor close
 * stdin, wait, and kill the process if it lingers.
 */
#include "helpers/sim_radio.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the simulator inherits this program's environment.
extern char** environ;

namespace kestrane::test_support {

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// Negative once the deadline has passed; callers treat zero or less as time up.
milliseconds left_until(SteadyClock::time_point deadline) {
    return std::chrono::duration_cast<milliseconds>(deadline - SteadyClock::now());
}

} // namespace

SimRadio::SimRadio(std::vector<std::string> options, FrameLog log) {
    // A write to a simulator that has already quit must fail, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);

    std::vector<std::string> args;
    // The log folder is made before start so its path can go first on the command line as --log,
    // with the caller's options after it.
    if (log == FrameLog::Kept) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrane-sim-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            failure_ = "mkdtemp failed";
            return;
        }
        folder_ = pattern;
        log_path_ = folder_ / "frames.log";
        args = {"--log", log_path_.string()};
    }
    args.insert(args.end(), options.begin(), options.end());
    failure_ = start(args);
    if (!failure_.empty()) return;
    // The first output line is the device path to open as the serial port. Failing to get it
    // within 20 s sets failure_ and leaves device_ empty.
    const auto first = read_line(milliseconds(20000));
    if (!first || first->empty()) {
        failure_ = "the simulator printed no device";
        return;
    }
    device_ = *first;
}

SimRadio::~SimRadio() {
    // quit asks the simulator to leave; stop then closes stdin as well and kills it if it is still
    // running after 5 s.
    command("quit");
    stop(milliseconds(5000));
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

std::string SimRadio::start(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return "pipe failed";
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return "pipe failed";
    }
    // Both pipes are close-on-exec, but dup2 in the child gives fds 0 and 1 copies without that
    // flag, so only those two survive the exec.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> all{KESTRANE_SIM_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, KESTRANE_SIM_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent keeps the write end of the child's stdin and the read end of its stdout. Closing
    // the child's ends here lets read_line see end-of-file once the simulator exits.
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    if (rc != 0) {
        pid_ = -1;
        return std::string("cannot start the simulator: ") + std::strerror(rc);
    }
    return {};
}

bool SimRadio::command(const std::string& line) {
    if (stdin_ < 0) return false;
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(stdin_, text.data() + done, text.size() - done);
        // With SIGPIPE ignored, writing to a simulator that has quit returns an error here instead
        // of killing the test, so command returns false.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Bytes past the first newline stay in buffered_ for the next call: "a\r\nb" returns "a" and keeps
// "b".
std::optional<std::string> SimRadio::read_line(milliseconds limit) {
    const auto deadline = SteadyClock::now() + limit;
    for (;;) {
        if (const auto nl = buffered_.find('\n'); nl != std::string::npos) {
            std::string line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        const auto left = left_until(deadline).count();
        if (left <= 0 || stdout_ < 0) return std::nullopt;
        pollfd p{stdout_, POLLIN, 0};
        // A timeout or a failed poll loops back, where the deadline check ends the wait.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char b[4096];
        const ssize_t n = read(stdout_, b, sizeof b);
        if (n <= 0) return std::nullopt;
        buffered_.append(b, static_cast<std::size_t>(n));
    }
}

void SimRadio::close_stdin() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
}

int SimRadio::wait_exit(milliseconds limit) {
    const auto deadline = SteadyClock::now() + limit;
    while (pid_ > 0) {
        int status = 0;
        // Returns the exit code, -1 if a signal ended the child, and -2 on timeout or when no
        // child is running.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (SteadyClock::now() > deadline) return -2;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return -2;
}

// Closes its stdin, gives it `grace` to leave by itself, then ends it by its pid.
void SimRadio::stop(milliseconds grace) {
    close_stdin();
    // wait_exit may reap the child and reset pid_, hence the second check before kill.
    if (pid_ > 0 && wait_exit(grace) == -2 && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    if (stdout_ >= 0) close(stdout_);
    stdout_ = -1;
}

std::map<std::string, std::string> SimRadio::state() {
    std::map<std::string, std::string> values;
    if (!command("state")) return values;
    const auto deadline = SteadyClock::now() + milliseconds(10000);
    while (SteadyClock::now() < deadline) {
        const auto line = read_line(left_until(deadline));
        if (!line) break;
        // Other output lines are skipped; only the first line starting with "state " is parsed.
        if (line->rfind("state ", 0) != 0) continue;
        std::istringstream words(line->substr(6));
        std::string word;
        while (words >> word) {
            const auto eq = word.find('=');
            // Words without '=' are ignored, and emplace keeps the first value of a repeated key:
            // "state a=1 b=2 a=3" gives {a: 1, b: 2}.
            if (eq != std::string::npos) values.emplace(word.substr(0, eq), word.substr(eq + 1));
        }
        break;
    }
    return values;
}

std::optional<std::string> SimRadio::state(const std::string& key) {
    const auto values = state();
    if (const auto it = values.find(key); it != values.end()) return it->second;
    return std::nullopt;
}

std::vector<LoggedFrame> SimRadio::log() const {
    std::vector<LoggedFrame> frames;
    if (log_path_.empty()) return frames;
    std::ifstream in(log_path_, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    // A line still being written is left for the next look.
    const auto last_end = text.rfind('\n');
    text.erase(last_end == std::string::npos ? 0 : last_end + 1);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        LoggedFrame f;
        // Each line holds a millisecond stamp, then hex byte words. A ">" marks the frame as the
        // radio's answer rather than one it received. Lines without a leading number are dropped.
        if (!(words >> f.ms)) continue;
        std::string byte;
        while (words >> byte) {
            if (byte == ">")
                f.answer = true;
            else
                f.bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
        }
        frames.push_back(std::move(f));
    }
    return frames;
}

std::vector<std::string> SimRadio::frames() const {
    std::vector<std::string> received;
    for (const LoggedFrame& f : log())
        if (!f.answer) received.push_back(hex(f.bytes));
    return received;
}

std::vector<std::string> SimRadio::wait_for_frames(std::size_t count, milliseconds limit) const {
    const auto deadline = SteadyClock::now() + limit;
    for (;;) {
        auto received = frames();
        // At the deadline it returns whatever has arrived, which may be fewer than count.
        if (received.size() >= count || SteadyClock::now() > deadline) return received;
        std::this_thread::sleep_for(milliseconds(20));
    }
}

std::optional<std::size_t> SimRadio::wait_for_frame(const std::string& frame, milliseconds limit,
                                                    std::size_t from) const {
    const auto deadline = SteadyClock::now() + limit;
    for (;;) {
        const auto received = frames();
        for (std::size_t i = from; i < received.size(); ++i)
            if (received[i] == frame) return i;
        if (SteadyClock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(milliseconds(20));
    }
}

std::optional<std::size_t> SimRadio::mark(milliseconds limit) {
    static constexpr char kMarker[] = "FE FE 70 E0 00 FD";
    static constexpr std::uint8_t kBytes[] = {0xFE, 0xFE, 0x70, 0xE0, 0x00, 0xFD};
    // The count is taken before writing, so the search starts past every earlier frame. The
    // returned index then divides frames sent before the mark from those after it.
    const std::size_t from = frames().size();
    const int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const bool written = ::write(fd, kBytes, sizeof kBytes) == static_cast<ssize_t>(sizeof kBytes);
    ::close(fd);
    if (!written) return std::nullopt;
    return wait_for_frame(kMarker, limit, from);
}

// Uppercase byte pairs joined by spaces: {0x94, 0xE0, 0x1C} gives "94 E0 1C", and no bytes give
// "".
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

} // namespace kestrane::test_support
