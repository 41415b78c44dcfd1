// A bare pseudo-terminal standing in for a serial port no radio answers on: the
// test holds the master side and sees every byte written to the port.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kestrane::testing {

class PseudoTerminal {
  public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) name_ = ptsname(master_);
    }
    ~PseudoTerminal() {
        if (master_ >= 0) close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The device path to open as the serial port.
    const std::string& name() const { return name_; }

    // Everything written to the port within `limit` (stops early once the port is closed).
    std::string read_for(std::chrono::milliseconds limit) { return read_until({}, limit); }

    // Reads until `needle` has been seen (or the limit, or the port closes).
    std::string read_until(const std::string& needle, std::chrono::milliseconds limit) {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!needle.empty() && bytes.find(needle) != std::string::npos) break;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            if ((p.revents & POLLIN) == 0) break;
            char buffer[1024];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }

    // Whether the port side is closed right now (nobody holds it open).
    bool port_closed() const {
        pollfd p{master_, POLLIN, 0};
        return poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
    }

  private:
    int master_ = -1;
    std::string name_;
};

} // namespace kestrane::testing
