// kestrane-sim: a simulated IC-7300 on a pseudo-terminal. Prints the device
// path on its first line, then serves as the radio at CI-V address 0x94 until
// stdin closes or `quit`.
#include "comm/civ_codec.h"
#include "sim_console.h"
#include "sim_frame_reader.h"
#include "sim_pty.h"
#include "sim_radio.h"
#include "sim_scope.h"
#include "sim_scope_capture.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace kestrane::sim;
using Clock = std::chrono::steady_clock;

constexpr auto kSweepPeriod = std::chrono::microseconds(1'000'000 / 15);
// Bytes the radio holds for a controller that does not read; beyond, it drops
// frames as a serial line would. Sweeps wait until the line has drained.
constexpr std::size_t kMaxPending = 64 * 1024;
constexpr std::size_t kSweepBacklog = 4 * 1024;
// Console text taken per read; a longer line is put together over several.
constexpr std::size_t kConsoleReadChunk = 4096;

struct Options {
    std::string log_path;
    bool log_replies = false;
    bool echo = false;
    bool transceive = true;
    bool vfo_read = false;
    bool mode_with_data = false;
    bool still = false;
};

const char kUsage[] =
    "usage: kestrane-sim [--log PATH [--log-replies]] [--echo] [--no-transceive] [--vfo-read]\n"
    "                    [--mode-with-data] [--still]\n"
    "  --log PATH        append every frame received to PATH, one line each: <ms> <hex bytes>\n"
    "  --log-replies     log the answers too, as <ms> > <hex bytes>\n"
    "  --vfo-read        answer a bare 07 with the selected VFO (the radio takes it as VFO mode)\n"
    "  --mode-with-data  04 replies and 01 broadcasts carry the data flag (mode, data, filter)\n"
    "  --still           the S-meter and every other meter hold their readings\n"
    "stdin: freq <hz> | mode <LSB|USB|AM|CW|FM> [filter] | level <name> <0-255> | vfo a|b |\n"
    "       data|split|nb|nr|tuner|att on|off | stale_ptt on|off | echo on|off |\n"
    "       transceive on|off | silent on|off | close | state | quit\n";

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--log" && i + 1 < argc) {
            options.log_path = argv[++i];
        } else if (arg == "--echo") {
            options.echo = true;
        } else if (arg == "--no-transceive") {
            options.transceive = false;
        } else if (arg == "--log-replies") {
            options.log_replies = true;
        } else if (arg == "--vfo-read") {
            options.vfo_read = true;
        } else if (arg == "--mode-with-data") {
            options.mode_with_data = true;
        } else if (arg == "--still") {
            options.still = true;
        } else {
            return std::nullopt;
        }
    }
    if (options.log_replies && options.log_path.empty()) return std::nullopt;
    return options;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// One line: the milliseconds since start, the marker if any, the bytes in hex.
void log_bytes(std::FILE* log, Clock::time_point start, const char* marker,
               std::span<const std::uint8_t> bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    std::string line = std::to_string(ms);
    line += marker;
    for (std::uint8_t b : bytes) {
        line += ' ';
        line += kHex[b >> 4];
        line += kHex[b & 0x0F];
    }
    line += '\n';
    std::fputs(line.c_str(), log);
    std::fflush(log);
}

// The radio's answer, which may hold an echo and a reply: one line per frame.
void log_answer(std::FILE* log, Clock::time_point start, const Bytes& bytes) {
    std::size_t begin = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != 0xFD) continue;
        log_bytes(log, start, " >", std::span(bytes).subspan(begin, i + 1 - begin));
        begin = i + 1;
    }
}

// What the radio has still to write to the port.
class Outbox {
  public:
    void add(const Bytes& bytes) {
        if (pending_.size() + bytes.size() <= kMaxPending)
            pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    }
    std::size_t size() const { return pending_.size(); }
    void clear() { pending_.clear(); }
    void flush(int fd) {
        while (!pending_.empty()) {
            const ssize_t n = ::write(fd, pending_.data(), pending_.size());
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                return; // full (EAGAIN) or failing: try again when the port is writable
            }
            pending_.erase(pending_.begin(), pending_.begin() + n);
        }
    }

  private:
    Bytes pending_;
};

// What the loop serves, and what it keeps from one turn to the next.
struct Session {
    Session(const Options& chosen, File log_file, Pty port)
        : options(chosen), log(std::move(log_file)), pty(std::move(port)) {
        sim.echo = options.echo;
        sim.transceive = options.transceive;
        sim.vfo_read = options.vfo_read;
        sim.mode_with_data = options.mode_with_data;
        sim.still = options.still;
    }

    const Options& options;
    File log;
    Pty pty;
    Clock::time_point start = Clock::now();
    Sim sim;
    Console console;
    ScopeSource scope{replay_sweeps(scope_capture())};
    FrameReader reader;
    LineBuffer lines;
    Outbox outbox;
    bool stdin_open = true;
    Clock::time_point next_sweep = start;

    void send(const Bytes& bytes) {
        if (!console.silent && pty.is_open() && !bytes.empty()) outbox.add(bytes);
    }
    bool streaming() const { return pty.is_open() && scope_streaming(sim.state) && !console.silent; }
    void close_port() {
        pty.close();
        outbox.clear();
    }
};

// How long poll may wait: until the next sweep while the scope streams, else for ever.
int poll_timeout(Session& s) {
    if (!s.streaming()) return -1;
    const Clock::time_point now = Clock::now();
    if (s.next_sweep + kSweepPeriod < now) s.next_sweep = now; // resume, don't catch up
    return static_cast<int>(
        std::chrono::ceil<std::chrono::milliseconds>(std::max(s.next_sweep - now, Clock::duration::zero()))
            .count());
}

// Runs one console command; false when it quits.
bool run_console_command(Session& s, const std::string& command) {
    const ConsoleOutcome outcome = run_command(s.sim, s.console, command);
    if (!outcome.error.empty()) std::fprintf(stderr, "kestrane-sim: %s\n", outcome.error.c_str());
    if (!outcome.output.empty()) {
        std::printf("%s\n", outcome.output.c_str());
        std::fflush(stdout);
    }
    s.send(outcome.to_port);
    if (outcome.action == ConsoleOutcome::Action::Quit) return false;
    if (outcome.action == ConsoleOutcome::Action::ClosePort) s.close_port();
    return true;
}

// Reads what stdin has and runs the whole lines; false when stdin closed or a command quit.
bool read_console(Session& s) {
    char buffer[kConsoleReadChunk];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0) return false; // stdin closed
    if (n < 0 && errno != EINTR && errno != EAGAIN) {
        // Unreadable (a background job): keep serving, without commands.
        std::perror("kestrane-sim: stdin");
        s.stdin_open = false;
    }
    std::vector<std::string> commands;
    if (n > 0) s.lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)), commands);
    for (const std::string& command : commands)
        if (!run_console_command(s, command)) return false;
    return true;
}

// Reads what the controller wrote and answers each whole frame.
void read_port(Session& s) {
    std::uint8_t buffer[kestrane::civ::kLineReadChunk];
    const ssize_t n = ::read(s.pty.master(), buffer, sizeof buffer);
    if (n <= 0) return;
    std::vector<ReceivedFrame> frames;
    s.reader.feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)), frames);
    for (const ReceivedFrame& frame : frames) {
        if (s.log) log_bytes(s.log.get(), s.start, "", raw_bytes(frame));
        const Bytes answer = on_frame(s.sim, frame, s.pty.baud());
        if (s.log && s.options.log_replies && !s.console.silent) log_answer(s.log.get(), s.start, answer);
        s.send(answer);
    }
}

// The scope's next sweep when its time has come, unless the line is still busy.
void send_due_sweep(Session& s) {
    if (!s.streaming() || Clock::now() < s.next_sweep) return;
    if (s.outbox.size() < kSweepBacklog) s.send(s.scope.next_frames(scope_view(s.sim.state), s.sim.rng));
    s.next_sweep += kSweepPeriod;
}

int serve(Session& s) {
    for (;;) {
        const int timeout_ms = poll_timeout(s);
        if (!s.stdin_open && !s.pty.is_open()) return 0; // nothing left to serve or to listen to

        pollfd fds[2] = {{s.stdin_open ? STDIN_FILENO : -1, POLLIN, 0},
                         {s.pty.is_open() ? s.pty.master() : -1,
                          static_cast<short>(POLLIN | (s.outbox.size() ? POLLOUT : 0)), 0}};
        if (::poll(fds, 2, timeout_ms) < 0 && errno != EINTR) {
            std::perror("kestrane-sim: poll");
            return 1;
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !read_console(s)) return 0;
        // The slave end is held open here, so a hang-up means the device is gone.
        if (s.pty.is_open() && (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL))) {
            std::fprintf(stderr, "kestrane-sim: the pseudo-terminal failed\n");
            s.close_port();
        }
        if (s.pty.is_open() && (fds[1].revents & POLLIN)) read_port(s);
        send_due_sweep(s);
        if (s.pty.is_open()) s.outbox.flush(s.pty.master());
    }
}

int run(const Options& options) {
    File log;
    if (!options.log_path.empty()) {
        log.reset(std::fopen(options.log_path.c_str(), "a"));
        if (!log) {
            std::perror(options.log_path.c_str());
            return 2;
        }
    }
    std::string error;
    std::optional<Pty> pty = Pty::open(error);
    if (!pty) {
        std::fprintf(stderr, "kestrane-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", pty->path().c_str());
    std::fflush(stdout);
    Session session(options, std::move(log), std::move(*pty));
    return serve(session);
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTTIN, SIG_IGN);
    const std::optional<Options> options = parse_options(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return run(*options);
}
