// Throughput of the receive path (frame extraction, acceptance, decoding, sweep
// assembly) on a realistic stream, and a measured run of the real link worker
// against the simulated radio: polling rates and the worker's CPU use.
#include "comm/civ_codec.h"
#include "comm/link.h"
#include "comm/poll_schedule.h"
#include "comm/reply_intake.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the simulator inherits this process's environment.
extern char** environ;

namespace {

using namespace kestrane;
using civ::Bytes;

// Frame layout: two preambles, the controller address, then the radio address, the body and the
// end byte. The reserve of body+5 covers exactly those five fixed bytes.
Bytes reply(std::initializer_list<std::uint8_t> body) {
    Bytes f;
    f.reserve(body.size() + 5);
    for (std::uint8_t b : {civ::kPreamble, civ::kPreamble, civ::kControllerAddress, civ::kRadioAddress})
        f.push_back(b);
    for (std::uint8_t b : body) f.push_back(b);
    f.push_back(civ::kEndOfMessage);
    return f;
}

Bytes scope_capture() {
    // The folder comes from KESTRANE_BENCH_DATA at build time. A missing file yields an empty
    // Bytes, which BM_ReceivePath reports as an error.
    std::ifstream in(KESTRANE_BENCH_DATA "/ic7300-scope/ic7300_scope_27_00_sweeps.bin", std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One second of what the radio sends while receiving: the answers to 25
// S-meter, 12.5 transmit-state and 6.7 rotation polls, optionally the echoes
// of those polls, and 15 scope sweeps a second from the real capture.
Bytes one_second(bool scope, bool echo, const Bytes& capture, std::size_t& sweep_at) {
    Bytes s;
    const auto add = [&](const Bytes& b) { s.insert(s.end(), b.begin(), b.end()); };
    // When echo is set, the query's own frame is copied in ahead of its reply.
    const auto add_echo = [&](const civ::Query& q) {
        if (echo) s.insert(s.end(), q.frame().begin(), q.frame().end());
    };
    const Bytes rotation_replies[] = {reply({0x03, 0x00, 0x40, 0x07, 0x14, 0x00}),
                                      reply({0x04, 0x01, 0x01}),
                                      reply({0x07, 0x00}),
                                      reply({0x0F, 0x00}),
                                      reply({0x14, 0x01, 0x01, 0x28}),
                                      reply({0x14, 0x02, 0x02, 0x55}),
                                      reply({0x14, 0x03, 0x00, 0x00})};
    // Twenty-five ticks make one second. Transmit state goes on the even ticks (13 of them) and a
    // rotation entry on every fourth tick (7 of them: 0, 4, …, 24).
    for (int tick = 0; tick < 25; ++tick) {
        add_echo(civ::query::kSMeter);
        add(reply({0x15, 0x02, 0x01, static_cast<std::uint8_t>(0x10 + tick % 9)}));
        if (tick % 2 == 0) {
            add_echo(civ::query::kTransmitState);
            add(reply({0x1C, 0x00, 0x00}));
        }
        if (tick % 4 == 0) {
            // The query and its reply are both picked by the tick. At tick 8, for example, the
            // reply is rotation_replies[1].
            add_echo(*kRotation[tick % kRotation.size()]);
            add(rotation_replies[tick % 7]);
        }
        // tick % 5 < 3 holds on 3 of every 5 ticks, so 15 of 25 ticks add 11 capture frames each.
        if (scope && tick % 5 < 3) { // 15 sweeps of 11 divisions
            for (int frame = 0; frame < 11; ++frame) {
                // Each frame runs from sweep_at through the next end-of-message byte, inclusive.
                const auto end = std::find(capture.begin() + static_cast<std::ptrdiff_t>(sweep_at),
                                           capture.end(), civ::kEndOfMessage);
                s.insert(s.end(), capture.begin() + static_cast<std::ptrdiff_t>(sweep_at), end + 1);
                sweep_at = static_cast<std::size_t>(end + 1 - capture.begin());
                // Wraps to the start of the capture once it is used up, so ten seconds may replay
                // it.
                if (sweep_at >= capture.size()) sweep_at = 0;
            }
        }
    }
    return s;
}

void BM_ReceivePath(benchmark::State& state) {
    const bool scope = state.range(0) != 0;
    const bool echo = state.range(1) != 0;
    const Bytes capture = scope_capture();
    if (capture.empty()) {
        state.SkipWithError("scope capture missing");
        return;
    }
    Bytes stream;
    std::size_t sweep_at = 0;
    // Ten seconds of traffic are built once, outside the timed loop. sweep_at carries over, so
    // each second continues where the last left off in the capture.
    for (int second = 0; second < 10; ++second) {
        const Bytes s = one_second(scope, echo, capture, sweep_at);
        stream.insert(stream.end(), s.begin(), s.end());
    }
    std::size_t events = 0;
    for (auto _ : state) {
        // A fresh intake each iteration, so no partial frame carries over between passes.
        ReplyIntake intake;
        // In reads of up to 1024 bytes, as the worker's scratch buffer takes them.
        for (std::size_t at = 0; at < stream.size(); at += 1024) {
            // The last read is shorter: a 2 500-byte stream is read as 1024, 1024 and 452 bytes.
            const std::size_t n = std::min<std::size_t>(1024, stream.size() - at);
            intake.take(std::span(stream).subspan(at, n), [&](RadioEvent&& e) {
                benchmark::DoNotOptimize(e);
                ++events;
            });
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    // The stream covers ten radio seconds, so size/10 is the bytes the radio sends per second.
    state.counters["stream_bytes_per_radio_second"] = static_cast<double>(stream.size()) / 10.0;
    // kIsRate divides the event count by elapsed time, giving events per second.
    state.counters["events"] = benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
}
// Three cases: polls alone, polls with scope sweeps, and both with poll echoes.
BENCHMARK(BM_ReceivePath)->ArgNames({"scope", "echo"})->Args({0, 0})->Args({1, 0})->Args({1, 1});

void BM_DecodeFrame(benchmark::State& state) {
    const Bytes frames[] = {reply({0x15, 0x02, 0x01, 0x20}), reply({0x03, 0x00, 0x40, 0x07, 0x14, 0x00}),
                            reply({0x1A, 0x05, 0x00, 0x60, 0x01, 0x28}), reply({0xFB})};
    std::size_t i = 0;
    for (auto _ : state) {
        // i++ & 3 cycles through the four frames in turn.
        auto decoded = civ::decode_frame(frames[i++ & 3], false);
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_DecodeFrame);

// --- A measured run of the real worker against kestrane-sim ---

struct Sim {
    // Child process id; -1 until spawned.
    pid_t pid = -1;
    // Write end of the pipe that is the simulator's stdin.
    int to = -1;
    // Read end of the pipe that is the simulator's stdout.
    int from = -1;
    // The first line the simulator prints, used as the link's port name.
    std::string device;
    std::string log_path;
    std::filesystem::path dir;

    // Spawns the simulator with stdin and stdout on pipes and its frame log in a per-process
    // temporary folder. Returns false if a pipe or the spawn fails, or if no line arrives.
    bool start(const std::filesystem::path& exe) {
        dir = std::filesystem::temp_directory_path() / ("kestrane-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        log_path = (dir / "frames.log").string();
        int in[2], out[2];
        // O_CLOEXEC keeps these descriptors out of the child, except the dup2 copies on 0 and 1,
        // which do not carry the flag.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::string path = exe.string(), opt = "--log";
        char* argv[] = {path.data(), opt.data(), log_path.data(), nullptr};
        const int rc = ::posix_spawn(&pid, path.c_str(), &fa, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        // The fds are kept even on spawn failure, so the destructor closes them.
        to = in[1];
        from = out[0];
        if (rc != 0) return false;
        std::string line;
        char c;
        pollfd p{from, POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0 && ::read(from, &c, 1) == 1 && c != '\n') line += c;
        device = line;
        return !device.empty();
    }
    void command(const std::string& line) {
        const std::string text = line + "\n";
        [[maybe_unused]] auto n = ::write(to, text.data(), text.size());
    }
    // Sends quit and closes stdin, then waits up to 100 × 20 ms = 2 s for the child to exit before
    // sending SIGKILL.
    ~Sim() {
        if (to >= 0) {
            command("quit");
            ::close(to);
        }
        if (pid > 0) {
            int status;
            for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) != pid; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Signal 0 only tests that the process still exists.
            if (::kill(pid, 0) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
        }
        if (from >= 0) ::close(from);
        std::error_code ec;
        // The error_code overload keeps a cleanup failure from throwing out of the destructor.
        std::filesystem::remove_all(dir, ec);
    }
};

// One log line: a millisecond time before the first space, and the frame as hex text after it.
struct LogLine {
    long ms;
    std::string hex;
};

// Lines with no space are skipped; std::stol throws if the time is not a number.
std::vector<LogLine> read_log(const std::string& path) {
    std::vector<LogLine> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        out.push_back({std::stol(line.substr(0, space)), line.substr(space + 1)});
    }
    return out;
}

// Same text form as the log: uppercase two-digit hex joined by single spaces, so bytes 0x01 0xAB
// give "01 AB". buf fits a space, two digits and the terminator.
std::string hex_of(const civ::Query& q) {
    std::string s;
    char buf[4];
    for (std::uint8_t b : q.frame()) {
        std::snprintf(buf, sizeof buf, s.empty() ? "%02X" : " %02X", b);
        s += buf;
    }
    return s;
}

// CPU seconds of every thread of this process but the main one (the
// scheduler's run time in nanoseconds, finer than the tick counts of stat).
double other_threads_cpu_seconds() {
    // The first field of each thread's schedstat is its run time in nanoseconds. The main thread
    // is skipped because its id equals the pid.
    double ns = 0;
    const std::string main_tid = std::to_string(::getpid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == main_tid) continue;
        std::ifstream schedstat(task.path() / "schedstat");
        double run_ns = 0;
        if (schedstat >> run_ns) ns += run_ns;
    }
    return ns / 1e9;
}

// Counts the link's redraw requests instead of drawing.
class NoRedraw final : public RedrawRequester {
  public:
    void request_redraw() override { ++count; }
    std::atomic<long> count{0};
};

void BM_LinkAgainstSim(benchmark::State& state) {
    const bool scope = state.range(0) != 0;
    // The simulator is looked for next to this benchmark's binary.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kestrane-sim";
    for (auto _ : state) {
        Sim sim;
        if (!sim.start(exe)) {
            state.SkipWithError("kestrane-sim did not start (build it next to the benchmark)");
            return;
        }
        Link link;
        link.port_name = sim.device;
        auto redraw = std::make_shared<NoRedraw>();
        std::vector<RadioCommand> initial;
        if (scope) initial.push_back(cmd::SetScope{true});
        if (auto error = link_connect(link, initial, redraw)) {
            state.SkipWithError(error->c_str());
            return;
        }
        // One second to settle. The time, CPU, log and redraw baselines are all taken after it.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = other_threads_cpu_seconds();
        const auto log0 = read_log(sim.log_path);
        // Log lines at or before this time are ignored in the counts below.
        const long ms0 = log0.empty() ? 0 : log0.back().ms;
        const long redraws0 = redraw->count.load();
        // The main thread only drains events, as a window would between frames.
        long events = 0;
        while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10)) {
            while (link.event_receiver->try_recv().status == RecvStatus::Value) ++events;
            // A 16 ms sleep between drains, about one 60 Hz frame.
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        const double cpu = other_threads_cpu_seconds() - cpu0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The log is read before disconnecting, so it holds only frames from the measured run.
        const auto log = read_log(sim.log_path);
        link_disconnect(link);

        std::map<std::string, int> counts;
        int rotation = 0;
        long ms1 = ms0;
        for (const LogLine& l : log) {
            if (l.ms <= ms0) continue;
            ms1 = l.ms;
            counts[l.hex]++;
            for (const civ::Query* q : kRotation) rotation += l.hex == hex_of(*q);
        }
        // Poll rates use the span of log timestamps, not wall time. For example, 250 S-meter polls
        // over 10 000 ms give 25 per second.
        const double seconds = (ms1 - ms0) / 1000.0;
        state.counters["smeter_per_s"] = counts[hex_of(civ::query::kSMeter)] / seconds;
        state.counters["tx_state_per_s"] = counts[hex_of(civ::query::kTransmitState)] / seconds;
        state.counters["rotation_per_s"] = rotation / seconds;
        // Other threads' CPU as a share of wall time: 0.3 s over 10 s gives 3 %.
        state.counters["worker_cpu_percent"] = 100.0 * cpu / wall;
        state.counters["events_per_s"] = events / wall;
        state.counters["redraws_per_s"] = static_cast<double>(redraw->count.load() - redraws0) / wall;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
BENCHMARK(BM_LinkAgainstSim)
    ->ArgName("scope")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
