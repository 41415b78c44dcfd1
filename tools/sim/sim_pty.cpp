/*
 * Opens a pseudo-terminal pair and keeps both ends. The slave end is set to raw 8-bit mode at
 * 115200 with no parity and no flow control. The master is non-blocking so the event loop never
 * stalls on it. baud reads back whatever speed a controller has since set on the slave, so replies
 * can be paced to it.
 */
#include "sim_pty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kestrane::sim {

namespace {

std::string failure(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Turns a termios speed constant into bits per second; any speed not listed is reported as 115200.
unsigned speed_value(speed_t s) {
    switch (s) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    default:
        return 115200;
    }
}

} // namespace

std::optional<Pty> Pty::open(std::string& error) {
    Pty pty;
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal; O_NONBLOCK
    // makes reads and writes return at once when there is nothing to do.
    pty.master_ = UniqueFd(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK));
    if (!pty.master_) {
        error = failure("posix_openpt");
        return std::nullopt;
    }
    // The slave device can be opened only after grantpt and unlockpt succeed.
    if (grantpt(pty.master()) != 0 || unlockpt(pty.master()) != 0) {
        error = failure("grantpt/unlockpt");
        return std::nullopt;
    }
    const char* name = ptsname(pty.master());
    if (!name) {
        error = failure("ptsname");
        return std::nullopt;
    }
    pty.path_ = name;
    // Holding the slave open keeps the device present between controller sessions and lets baud
    // read its settings.
    pty.slave_ = UniqueFd(::open(name, O_RDWR | O_NOCTTY));
    if (!pty.slave_) {
        error = failure(name);
        return std::nullopt;
    }
    termios t{};
    if (tcgetattr(pty.slave_.get(), &t) != 0) {
        error = failure("tcgetattr");
        return std::nullopt;
    }
    // Raw mode turns off echo, line editing and byte translation, so CI-V bytes pass through
    // unchanged.
    cfmakeraw(&t);
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    t.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    // With VMIN and VTIME both 0, a read on the slave returns at once with whatever bytes are
    // available.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(pty.slave_.get(), TCSANOW, &t) != 0) {
        error = failure("tcsetattr");
        return std::nullopt;
    }
    return pty;
}

unsigned Pty::baud() const {
    termios t{};
    // A closed port or a failed query reports 115200, the speed set at open.
    if (!slave_ || tcgetattr(slave_.get(), &t) != 0) return 115200;
    return speed_value(cfgetospeed(&t));
}

void Pty::close() {
    master_.reset();
    slave_.reset();
}

} // namespace kestrane::sim
