// The shared CAT port under test: a TCP client on 127.0.0.1, and a thread that
// plays the window's loop (take in the radio's events, step the CAT server) on an
// application record the test reaches only under the same lock.
#pragma once

#include "gui/app/actions.h"
#include "gui/app/cat_bridge.h"
#include "gui/app/intake.h"
#include "helpers/distinct_state.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrane::test_support {

using namespace std::chrono_literals;

class CatClient {
  public:
    explicit CatClient(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~CatClient() { close(); }
    CatClient(const CatClient&) = delete;
    CatClient& operator=(const CatClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool send_raw(std::string_view bytes) {
        std::size_t done = 0;
        while (fd_ >= 0 && done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return done == bytes.size();
    }

    // Sends one command line and reads until `lines` reply lines came (or the limit).
    std::string ask(std::string_view line, int lines, std::chrono::milliseconds limit = 10s) {
        send_raw(std::string(line) + "\n");
        return read_lines(lines, limit);
    }

    std::string read_lines(int lines, std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        auto count = [&] { return static_cast<int>(std::count(buffer_.begin(), buffer_.end(), '\n')); };
        while (count() < lines && fill(deadline)) {
        }
        // Exactly the asked lines; anything after stays for the next read.
        std::size_t end = 0;
        for (int i = 0; i < lines; ++i) {
            const std::size_t nl = buffer_.find('\n', end);
            if (nl == std::string::npos) {
                end = buffer_.size();
                break;
            }
            end = nl + 1;
        }
        std::string out = buffer_.substr(0, end);
        buffer_.erase(0, end);
        return out;
    }

    // True when the server closed the connection within the limit (what was sent first is kept).
    bool closed_by_server(std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (fill(deadline)) {
        }
        return eof_;
    }

    const std::string& unread() const { return buffer_; }

  private:
    // Reads what is there; false at the deadline or the end of the stream.
    bool fill(std::chrono::steady_clock::time_point deadline) {
        if (fd_ < 0 || eof_) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    std::string buffer_;
    bool eof_ = false;
};

// The window's loop on its own thread: every 2 ms (or sooner when woken) it takes
// in the radio's events and steps the CAT server, as run_window_loop does.
class WindowPump {
  public:
    explicit WindowPump(AppState& app) : app_(app) {
        thread_ = std::thread([this] {
            while (!stop_) {
                {
                    std::lock_guard lock(mutex_);
                    take_in(app_);
                    step_cat_server(app_);
                }
                ++steps_;
                std::this_thread::sleep_for(2ms);
            }
        });
    }
    ~WindowPump() { stop(); }

    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    // Runs `f` on the record between two steps.
    template <class F> auto with_app(F f) {
        std::lock_guard lock(mutex_);
        return f(app_);
    }

    // Returns once the server has been handed the record as it is now.
    void settle() {
        const int target = steps_ + 2;
        for (int i = 0; i < 5000 && steps_ < target; ++i) std::this_thread::sleep_for(1ms);
    }

    // Waits (bounded) until `done` holds on the record.
    bool wait_for(const std::function<bool(AppState&)>& done, std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (with_app(done)) return true;
            std::this_thread::sleep_for(5ms);
        }
        return with_app(done);
    }

    // The bound port once the server listens.
    std::uint16_t port() {
        wait_for([](AppState& a) { return a.cat.server != nullptr; });
        return with_app([](AppState& a) { return a.cat.server ? a.cat.server->port() : std::uint16_t{0}; });
    }

  private:
    AppState& app_;
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::atomic<int> steps_{0};
    std::thread thread_;
};

// A server on a free port of 127.0.0.1 (port 0 asks the system for one).
inline void enable_cat_on_free_port(AppState& app) {
    app.cat.enabled = true;
    app.cat.port = 0;
}

inline int lines_in(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A record with every value the server reports away from its default.
inline AppState known_state() {
    AppState app = test_support::radio_record({.a = {14074000, Mode::Usb, 1, true},
                                               .b = {7074000, Mode::Lsb, 2, false},
                                               .levels = {128, 255, 0, 128, 153, 51, 204, 128, 102, 128, 128},
                                               .preamp = 1,
                                               .agc = 3,
                                               .attenuator = true,
                                               .tuner = true,
                                               .noise_blanker = true});
    app.radio.meter_s = 120;
    app.radio.meter_po = 143;
    app.radio.meter_swr = 48;
    app.radio.meter_alc = 60;
    app.radio.meter_comp = 130;
    return app;
}

// The server on a record that counts as connected: the commands the panel's
// controls queue land in a channel the test reads, where the worker would take them.
class CatOnChannel : public ::testing::Test {
  protected:
    void SetUp() override {
        app = known_state();
        auto [sender, receiver] = make_channel<RadioCommand>();
        app.link.command_sender = std::move(sender);
        commands_.emplace(std::move(receiver));
        app.link.connected = true;
        enable_cat_on_free_port(app);
        pump = std::make_unique<WindowPump>(app);
        port = pump->port();
        ASSERT_NE(port, 0);
    }
    void TearDown() override { pump.reset(); }

    std::vector<RadioCommand> sent() {
        std::vector<RadioCommand> out;
        for (;;) {
            auto r = commands_->try_recv();
            if (r.status != RecvStatus::Value) return out;
            out.push_back(std::move(*r.value));
        }
    }

    AppState app;
    std::unique_ptr<WindowPump> pump;
    std::uint16_t port = 0;

  private:
    std::optional<Receiver<RadioCommand>> commands_;
};

} // namespace kestrane::test_support
