// Round trips through the shared CAT port on 127.0.0.1: `f` (answered from the
// snapshot by the server's thread) and `F` (applied by the window thread, which is
// woken as the real one is, then answered), with 8 clients at once. Prints the
// median and the 99th percentile of each after the benchmark's own figures.
#include "gui/app/cat_bridge.h"
#include "gui/app/intake.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace kestrane;
using Clock = std::chrono::steady_clock;

// The window's wake-up: a redraw request from the server's thread wakes the loop.
class Wake final : public RedrawRequester {
  public:
    // Runs on the server's thread. The flag is set under the mutex before notifying, so the window
    // loop's predicate wait cannot miss a wake that lands between its check and its sleep.
    void request_redraw() override {
        std::lock_guard lock(mutex);
        woken = true;
        cv.notify_one();
    }
    std::mutex mutex;
    std::condition_variable cv;
    // True means a redraw was requested since the window loop last waited. The loop clears it
    // after each wait.
    bool woken = false;
};

// Set once by the Window constructor from the server's bound port and read by every client thread.
// It stays 0 if the server did not start, and main then returns 1.
std::uint16_t port = 0;

// Plays the window thread's part. It owns an AppState with a connected link and an enabled CAT
// server, and services the server after each wake or timeout.
struct Window {
    AppState app;
    std::shared_ptr<Wake> wake = std::make_shared<Wake>();
    // The receiving end of the link's command channel. The loop empties it each pass and discards
    // what it finds, since nothing here passes commands on.
    std::optional<Receiver<RadioCommand>> commands;
    std::thread thread;
    std::atomic<bool> stop{false};

    Window() {
        auto [sender, receiver] = make_channel<RadioCommand>();
        app.link.command_sender = std::move(sender);
        commands.emplace(std::move(receiver));
        app.link.connected = true;
        app.redraw = wake;
        app.cat.enabled = true;
        // Port 0 asks for any free port; the bound one is read back right after the first step.
        app.cat.port = 0;
        // Stepped once here, before the thread starts, so the server exists and its port is known
        // before main checks it.
        step_cat_server(app);
        port = app.cat.server ? app.cat.server->port() : 0;
        thread = std::thread([this] {
            while (!stop) {
                {
                    std::unique_lock lock(wake->mutex);
                    // Returns on a redraw request or after 100 ms at most, so stop is noticed even
                    // with no client traffic.
                    wake->cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return wake->woken; });
                    wake->woken = false;
                }
                // Each pass takes in pending input, then steps the server, then empties the
                // command channel.
                take_in(app);
                step_cat_server(app);
                while (commands->try_recv().status == RecvStatus::Value) {
                }
            }
            // Stopped from the same thread that steps it.
            stop_cat_server(app);
        });
    }
    // Sets stop, then wakes the loop so join does not wait out the 100 ms timeout.
    ~Window() {
        stop = true;
        wake->request_redraw();
        thread.join();
    }
};

std::mutex samples_mutex;
// Keyed by "f" or "F". It holds every round trip from all client threads, appended under
// samples_mutex once each thread finishes.
std::map<std::string, std::vector<double>> samples; // microseconds

// Each benchmark thread opens its own loopback connection, so 8 threads make 8 concurrent clients.
int connect_client() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

// One command, then its one-line reply.
double round_trip_us(int fd, const std::string& line) {
    // The clock starts before send, so the time covers the send, the server's handling and the
    // whole reply.
    const auto start = Clock::now();
    (void)!::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    char buffer[256];
    std::size_t got = 0;
    // Reads until the last byte received is a newline, reassembling a reply split over several
    // recv calls. It stops early on close or error, or when the buffer is full and recv is asked
    // for 0 bytes.
    while (got == 0 || buffer[got - 1] != '\n') {
        const ssize_t n = ::recv(fd, buffer + got, sizeof buffer - got, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void run(benchmark::State& state, const char* name, bool set) {
    const int fd = connect_client();
    std::vector<double> mine;
    // Each thread starts from its own base and adds 10 Hz per iteration, so every F carries a new
    // value. For example, thread 3 starts at 14 003 000 and first sends 14 003 010.
    std::uint64_t hz = 14000000 + 1000 * static_cast<std::uint64_t>(state.thread_index());
    for (auto _ : state) {
        const std::string line = set ? "F VFOA " + std::to_string(hz += 10) + "\n" : std::string("f VFOA\n");
        mine.push_back(round_trip_us(fd, line));
    }
    ::close(fd);
    // Samples are gathered locally and merged once, so the lock is never taken inside the timed
    // loop.
    std::lock_guard lock(samples_mutex);
    auto& all = samples[name];
    all.insert(all.end(), mine.begin(), mine.end());
}

void BM_GetFrequency(benchmark::State& state) {
    run(state, "f", false);
}
void BM_SetFrequency(benchmark::State& state) {
    run(state, "F", true);
}
// Iteration counts are per thread, giving 8 × 4000 = 32 000 gets and 8 × 1000 = 8 000 sets in all.
BENCHMARK(BM_GetFrequency)->Threads(8)->UseRealTime()->Iterations(4000);
BENCHMARK(BM_SetFrequency)->Threads(8)->UseRealTime()->Iterations(1000);

} // namespace

int main(int argc, char** argv) {
    // Built before the benchmarks so the server is listening. It is destroyed when main returns,
    // after the figures are printed.
    Window window;
    if (port == 0) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (auto& [name, all] : samples) {
        // After sorting, index size/2 is the median and size*99/100 the 99th percentile. With 32
        // 000 samples these are indexes 16 000 and 31 680.
        std::sort(all.begin(), all.end());
        if (all.empty()) continue;
        std::printf("%s with 8 clients: median %.1f us, p99 %.1f us, max %.1f us (%zu round trips)\n",
                    name.c_str(), all[all.size() / 2], all[all.size() * 99 / 100], all.back(), all.size());
    }
    return 0;
}
