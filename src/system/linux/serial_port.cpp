// POSIX serial ports (termios). Pseudo-terminals open like any other port.
#ifndef _WIN32

#include "modem_lines.h"

#include "system/transmitter_guard.h"
#include "support/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kestrane {

namespace {

std::string system_text(int err) {
    return std::system_category().message(err);
}

// Serial devices belong to the dialout group: without it an operator's open is refused.
std::string open_error_text(int err) {
    std::string text = system_text(err);
    if (err == EACCES || err == EPERM)
        text += " (l'utilisateur doit faire partie du groupe dialout : sudo usermod -aG dialout $USER, "
                "puis fermer la session et la rouvrir)";
    return text;
}

std::optional<speed_t> speed_for(std::uint32_t baud) {
    struct Rate {
        std::uint32_t baud;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {
        {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
        {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
        {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const Rate& r : kRates)
        if (r.baud == baud) return r.speed;
    return std::nullopt;
}

// How long a write may wait for room in the output buffer before it is given up.
constexpr int kWriteTimeoutMs = 500;

// The port's wake-up: an eventfd, waited for together with the port.
class EventWakeUp final : public PortWakeUp {
  public:
    EventWakeUp() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    void signal() override {
        const std::uint64_t one = 1;
        // A full counter (EAGAIN) is still a signal.
        [[maybe_unused]] const ssize_t n = ::write(fd_.get(), &one, sizeof one);
    }
    int fd() const { return fd_.get(); }
    void clear() {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(fd_.get(), &count, sizeof count);
    }

  private:
    UniqueFd fd_;
};

// Without an eventfd a wait lasts no longer than the old read tick, so a queued
// command still goes out within it.
constexpr std::chrono::milliseconds kWaitWithoutWakeUp{kSerialReadTimeoutMs};

class PosixSerialPort final : public SerialPort {
  public:
    explicit PosixSerialPort(UniqueFd fd) : fd_(std::move(fd)), wake_(std::make_shared<EventWakeUp>()) {
        guarded_port_opened(fd_.get());
    }
    ~PosixSerialPort() override { guarded_port_closing(fd_.get()); }
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    WaitResult wait(std::chrono::milliseconds timeout) override {
        seen_by_wait_ = 0;
        const bool wakeable = wake_->fd() >= 0;
        if (!wakeable) timeout = std::min(timeout, kWaitWithoutWakeUp);
        pollfd pfds[2] = {{fd_.get(), POLLIN, 0}, {wake_->fd(), POLLIN, 0}};
        const int ready =
            ::poll(pfds, wakeable ? 2 : 1, static_cast<int>(std::max<std::int64_t>(timeout.count(), 0)));
        if (ready == 0) return WaitResult::Timeout;
        // A failed poll is left for read() to report.
        if (ready < 0) return errno == EINTR ? WaitResult::Timeout : WaitResult::Readable;
        const bool woken = wakeable && (pfds[1].revents & POLLIN);
        if (woken) wake_->clear();
        seen_by_wait_ = pfds[0].revents;
        if (pfds[0].revents != 0) return WaitResult::Readable;
        return woken ? WaitResult::Woken : WaitResult::Timeout;
    }

    std::shared_ptr<PortWakeUp> wake_up() override { return wake_; }

    ReadResult read(std::span<std::uint8_t> buffer) override {
        // The wait just before saw the port ready: no second poll for the same bytes.
        if (const short seen = std::exchange(seen_by_wait_, 0)) return take(buffer, seen);
        pollfd pfd{fd_.get(), POLLIN, 0};
        const int ready = ::poll(&pfd, 1, kSerialReadTimeoutMs);
        if (ready == 0) return {};
        if (ready < 0) {
            if (errno == EINTR) return {};
            return error(errno);
        }
        return take(buffer, pfd.revents);
    }

    bool write(std::span<const std::uint8_t> bytes) override {
        guarded_port_writing(fd_.get(), bytes);
        const bool written = write_all(bytes);
        if (written) guarded_port_written(fd_.get(), bytes);
        return written;
    }

  private:
    bool write_all(std::span<const std::uint8_t> bytes) {
        std::size_t done = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd pfd{fd_.get(), POLLOUT, 0};
            const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno != EINTR) return false;
            if (ready > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
        }
        return true;
    }

    // The read after a poll that saw `revents`. Data still waiting is read first;
    // a hang-up shows on the next call. (With VMIN and VTIME at 0 an empty read
    // returns 0, as at end of file: it is only made once a poll saw the port ready.)
    ReadResult take(std::span<std::uint8_t> buffer, short revents) {
        if (revents & POLLNVAL) return error(EBADF);
        const ssize_t n = ::read(fd_.get(), buffer.data(), buffer.size());
        if (n > 0) {
            ReadResult result;
            result.status = ReadResult::Status::Data;
            result.count = static_cast<std::size_t>(n);
            return result;
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                if (revents & (POLLHUP | POLLERR)) return error(EIO);
                return {};
            }
            return error(errno);
        }
        // End of file: the device went away.
        return error(EIO);
    }

    static ReadResult error(int err) {
        ReadResult result;
        result.status = ReadResult::Status::Error;
        result.error = system_text(err);
        return result;
    }

    UniqueFd fd_;
    std::shared_ptr<EventWakeUp> wake_;
    short seen_by_wait_ = 0; // what the last wait's poll saw on the port, until a read takes it
};

} // namespace

int ModemLines::clear(int fd, int bits) {
    return ::ioctl(fd, TIOCMBIC, &bits) == 0 ? 0 : errno;
}

namespace {

// Lowers DTR and RTS. A pseudo-terminal or an adapter without modem lines refuses
// the call: there is then no line that could key the transmitter.
std::optional<std::string> lower_dtr_rts(ModemLines& lines, int fd) {
    const int err = lines.clear(fd, TIOCM_DTR | TIOCM_RTS);
    if (err == 0 || err == ENOTTY || err == EINVAL || err == ENOTSUP) return std::nullopt;
    return system_text(err);
}

using Deadline = std::chrono::steady_clock::time_point;
constexpr auto kRetryPause = std::chrono::milliseconds(20);

// Opens the device; a port held with TIOCEXCL (EBUSY) is waited for until `deadline`.
UniqueFd open_device(const std::string& name, Deadline deadline) {
    for (;;) {
        // Non-blocking so that neither the open nor a stalled write can hang the worker.
        UniqueFd fd(::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() >= 0 || errno != EBUSY || std::chrono::steady_clock::now() >= deadline) return fd;
        std::this_thread::sleep_for(kRetryPause);
    }
}

// Takes the advisory lock, waiting until `deadline` for a holder that is letting go.
std::optional<std::string> lock_port(int fd, Deadline deadline) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::nullopt;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return system_text(errno);
        if (std::chrono::steady_clock::now() >= deadline) return std::string(kPortInUse);
        std::this_thread::sleep_for(kRetryPause);
    }
}

} // namespace

OpenResult open_serial_port(const std::string& name, std::uint32_t baud_rate) {
    ModemLines lines;
    return open_serial_port(name, baud_rate, lines);
}

OpenResult open_serial_port(const std::string& name, std::uint32_t baud_rate, ModemLines& lines,
                            std::chrono::milliseconds lock_wait) {
    OpenResult result;
    const auto speed = speed_for(baud_rate);
    if (!speed) {
        result.error = system_text(EINVAL);
        return result;
    }
    const Deadline deadline = std::chrono::steady_clock::now() + lock_wait;
    UniqueFd fd = open_device(name, deadline);
    if (fd.get() < 0) {
        // EBUSY: another program holds it with TIOCEXCL.
        result.error = errno == EBUSY ? kPortInUse : open_error_text(errno);
        return result;
    }
    // The open itself raised DTR and RTS: lower them before anything else.
    if (auto error = lower_dtr_rts(lines, fd.get())) {
        result.error = *error;
        return result;
    }
    // TIOCEXCL keeps out later opens by other users' programs (root passes it);
    // the advisory lock is what another Kestrane sees, whoever runs it.
    if (auto error = lock_port(fd.get(), deadline)) {
        result.error = *error;
        return result;
    }
    if (::ioctl(fd.get(), TIOCEXCL) != 0) {
        result.error = system_text(errno);
        return result;
    }
    termios tio{};
    if (::tcgetattr(fd.get(), &tio) != 0) {
        result.error = system_text(errno);
        return result;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0 ||
        ::tcsetattr(fd.get(), TCSANOW, &tio) != 0) {
        result.error = system_text(errno);
        return result;
    }
    // A speed change from B0 raises the lines again on some drivers.
    if (auto error = lower_dtr_rts(lines, fd.get())) {
        result.error = *error;
        return result;
    }
    ::tcflush(fd.get(), TCIOFLUSH);
    result.port = std::make_unique<PosixSerialPort>(std::move(fd));
    return result;
}

} // namespace kestrane

#endif
