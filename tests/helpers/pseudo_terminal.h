// A bare pseudo-terminal standing in for a serial port: the test holds the
// master side, sees every byte written to the port and writes the radio's side.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace kestrane::test_support {

class PseudoTerminal {
  public:
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        name_ = ::ptsname(master_);
        // Raw, so bytes pass unchanged both ways.
        termios tio{};
        ::tcgetattr(master_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(master_, TCSANOW, &tio);
    }
    ~PseudoTerminal() { close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The device path to open as the serial port; empty if none could be made.
    const std::string& name() const { return name_; }
    // The master side, to write what the port is to read.
    int fd() const { return master_; }
    // Hangs up: the port side sees the line go away.
    void close() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

    // Everything written to the port within `limit` (stops early once the port is closed).
    std::string read_for(std::chrono::milliseconds limit) {
        return read_while([](const std::string&) { return true; }, limit);
    }

    // Reads until `needle` has been seen (or the limit, or the port closes).
    std::string read_until(const std::string& needle, std::chrono::milliseconds limit) {
        return read_while([&](const std::string& bytes) { return bytes.find(needle) == std::string::npos; },
                          limit);
    }

    // Reads until `want` bytes have come (or the limit, or the port closes).
    std::vector<std::uint8_t> read_some(std::size_t want,
                                        std::chrono::milliseconds limit = std::chrono::seconds(2)) {
        const std::string bytes =
            read_while([&](const std::string& got) { return got.size() < want; }, limit);
        return {bytes.begin(), bytes.end()};
    }

    // Whether the port side is closed right now (nobody holds it open).
    bool port_closed() const {
        pollfd p{master_, POLLIN, 0};
        return poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
    }

  private:
    std::string read_while(const std::function<bool(const std::string&)>& more,
                           std::chrono::milliseconds limit) {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline && more(bytes)) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            if ((p.revents & POLLIN) == 0) break; // hung up with nothing left to read
            char buffer[1024];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }

    int master_ = -1;
    std::string name_;
};

} // namespace kestrane::test_support
