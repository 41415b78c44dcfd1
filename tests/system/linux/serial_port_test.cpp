// The POSIX serial layer on a pseudo-terminal pair of the test's own.
#include "helpers/pseudo_terminal.h"
#include "system/linux/modem_lines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::PseudoTerminal;

// A port the user may not open says how to get the right to: on Debian serial
// devices belong to the dialout group. Checked in a child that cannot open the pty
// (root gives up its rights; anyone else takes them off the device).
TEST(SerialPort, PermissionRefusalNamesTheDialoutGroup) {
    PseudoTerminal pty;
    ASSERT_FALSE(pty.name().empty());
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(out[0]);
        const bool dropped = ::geteuid() == 0 ? ::setgid(65534) == 0 && ::setuid(65534) == 0
                                              : ::chmod(pty.name().c_str(), 0) == 0;
        const std::string error = dropped ? open_serial_port(pty.name(), 115200).error : "no drop";
        [[maybe_unused]] const ssize_t put = ::write(out[1], error.data(), error.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string error;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) error.append(buffer, n);
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(error.starts_with("Permission denied")) << error;
    EXPECT_NE(error.find("groupe dialout"), std::string::npos) << error;
    // Other failures keep the system's message alone.
    EXPECT_EQ(open_serial_port("/dev/kestrane-no-such-port", 115200).error.find("dialout"),
              std::string::npos);
}

TEST(SerialPort, OpenFailureCarriesTheSystemMessage) {
    const OpenResult r = open_serial_port("/dev/kestrane-no-such-port", 115200);
    EXPECT_EQ(r.port, nullptr);
    EXPECT_EQ(r.error, "No such file or directory");
    const OpenResult not_tty = open_serial_port("/dev/null", 115200);
    EXPECT_EQ(not_tty.port, nullptr);
    EXPECT_FALSE(not_tty.error.empty());
}

TEST(SerialPort, UnsupportedBaudRateIsRefused) {
    PseudoTerminal pty;
    ASSERT_FALSE(pty.name().empty());
    const OpenResult r = open_serial_port(pty.name(), 12345);
    EXPECT_EQ(r.port, nullptr);
    EXPECT_FALSE(r.error.empty());
}

TEST(SerialPort, BinaryBytesPassBothWaysOnAPty) {
    PseudoTerminal pty;
    ASSERT_FALSE(pty.name().empty());
    OpenResult r = open_serial_port(pty.name(), 115200);
    ASSERT_NE(r.port, nullptr) << r.error;

    // Every byte value, including the ones a cooked terminal would eat (CR, ^C, ^S, ^Q, DEL).
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(r.port->write(all));
    EXPECT_EQ(pty.read_some(all.size()), all);

    ASSERT_EQ(::write(pty.fd(), all.data(), all.size()), 256);
    std::vector<std::uint8_t> got;
    std::uint8_t buf[1024];
    for (int tries = 0; tries < 200 && got.size() < all.size(); ++tries) {
        const ReadResult rr = r.port->read(buf);
        ASSERT_NE(rr.status, ReadResult::Status::Error) << rr.error;
        if (rr.status == ReadResult::Status::Data) got.insert(got.end(), buf, buf + rr.count);
    }
    EXPECT_EQ(got, all);
}

TEST(SerialPort, ReadTimesOutQuietly) {
    PseudoTerminal pty;
    OpenResult r = open_serial_port(pty.name(), 115200);
    ASSERT_NE(r.port, nullptr) << r.error;
    std::uint8_t buf[16];
    const auto start = std::chrono::steady_clock::now();
    const ReadResult rr = r.port->read(buf);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(rr.status, ReadResult::Status::Timeout);
    EXPECT_GE(took, 9ms);
    EXPECT_LT(took, 1s); // generous: the machine may be loaded
}

// The worker's sleep: bytes, a wake-up from another thread or a hung-up line end
// it; a wake-up ends one wait only; with nothing at all it lasts its timeout.
TEST(SerialPort, WaitEndsForBytesWakeUpOrHangUp) {
    PseudoTerminal pty;
    OpenResult r = open_serial_port(pty.name(), 115200);
    ASSERT_NE(r.port, nullptr) << r.error;
    SerialPort& port = *r.port;
    EXPECT_EQ(port.wait(20ms), WaitResult::Timeout);

    std::thread waker([wake = port.wake_up()] {
        std::this_thread::sleep_for(50ms);
        wake->signal();
    });
    EXPECT_EQ(port.wait(10s), WaitResult::Woken);
    waker.join();
    // Two signals before a wait sees them still end one wait.
    port.wake_up()->signal();
    port.wake_up()->signal();
    EXPECT_EQ(port.wait(10s), WaitResult::Woken);
    EXPECT_EQ(port.wait(20ms), WaitResult::Timeout);

    const std::uint8_t reply[] = {0xFE, 0xFE, 0xE0, 0x94, 0xFB, 0xFD};
    ASSERT_EQ(::write(pty.fd(), reply, sizeof reply), 6);
    EXPECT_EQ(port.wait(10s), WaitResult::Readable);
    std::uint8_t buf[16];
    ASSERT_EQ(port.read(buf).status, ReadResult::Status::Data);

    pty.close();
    EXPECT_EQ(port.wait(10s), WaitResult::Readable);
    EXPECT_EQ(port.read(buf).status, ReadResult::Status::Error);
}

TEST(SerialPort, HangUpIsAReadErrorNotATimeout) {
    PseudoTerminal pty;
    OpenResult r = open_serial_port(pty.name(), 115200);
    ASSERT_NE(r.port, nullptr) << r.error;
    const std::uint8_t last[] = {0xFE, 0xFE, 0xE0, 0x94, 0xFB, 0xFD};
    ASSERT_EQ(::write(pty.fd(), last, sizeof last), 6);
    std::this_thread::sleep_for(50ms);
    pty.close();
    std::uint8_t buf[64];
    ReadResult rr;
    std::size_t data = 0;
    for (int i = 0; i < 50; ++i) {
        rr = r.port->read(buf);
        if (rr.status == ReadResult::Status::Data) data += rr.count;
        if (rr.status == ReadResult::Status::Error) break;
    }
    EXPECT_EQ(rr.status, ReadResult::Status::Error);
    EXPECT_FALSE(rr.error.empty());
    EXPECT_LE(data, sizeof last);
    // Writing to a hung-up line fails rather than blocking.
    EXPECT_FALSE(r.port->write(last));
}

// Records each modem-line call; answers with `answer` instead of the system when set.
class RecordedLines : public ModemLines {
  public:
    struct Call {
        int bits;
        int result;
    };
    int clear(int fd, int bits) override {
        const int result = answer ? *answer : ModemLines::clear(fd, bits);
        calls.push_back({bits, result});
        return result;
    }
    std::optional<int> answer;
    std::vector<Call> calls;
};

TEST(SerialPort, DtrAndRtsAreLoweredBeforeThePortIsHandedOver) {
    struct Case {
        std::optional<int> answer; // nullopt: the pty's own answer
        bool opens;
    };
    const Case cases[] = {
        {std::nullopt, true}, // a pty has no modem lines and refuses
        {0, true},
        {ENOTTY, true},
        {EINVAL, true},
        {EIO, false}, // a real port that cannot lower its lines is not used
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? std::to_string(*c.answer) : "pty");
        PseudoTerminal pty;
        ASSERT_FALSE(pty.name().empty());
        RecordedLines lines;
        lines.answer = c.answer;
        const OpenResult r = open_serial_port(pty.name(), 115200, lines);
        EXPECT_EQ(r.port != nullptr, c.opens) << r.error;
        ASSERT_FALSE(lines.calls.empty());
        for (const auto& call : lines.calls) {
            EXPECT_EQ(call.bits, TIOCM_DTR | TIOCM_RTS);
        }
        if (!c.answer) {
            EXPECT_NE(lines.calls.front().result, 0);
        }
        // After the open and again after the speed is set; a refusal stops at the first.
        EXPECT_EQ(lines.calls.size(), c.opens ? 2u : 1u);
        // Nothing reached the line while the port was being set up.
        EXPECT_TRUE(pty.read_some(1, 50ms).empty());
    }
}

TEST(SerialPort, ASecondOpenerIsToldThePortIsInUse) {
    PseudoTerminal pty;
    ASSERT_FALSE(pty.name().empty());
    OpenResult first = open_serial_port(pty.name(), 115200);
    ASSERT_NE(first.port, nullptr) << first.error;

    ModemLines lines;
    const OpenResult second = open_serial_port(pty.name(), 115200, lines, 100ms);
    EXPECT_EQ(second.port, nullptr);
    EXPECT_EQ(second.error, kPortInUse);

    // Another program's own advisory lock sees the port taken too.
    const int other = ::open(pty.name().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);

    // A holder letting go within the wait (a worker finishing its last writes) is waited for.
    std::thread release([&] {
        std::this_thread::sleep_for(200ms);
        first.port.reset();
    });
    // A wait far longer than the release takes on a loaded machine.
    const OpenResult third = open_serial_port(pty.name(), 115200, lines, 30s);
    release.join();
    EXPECT_NE(third.port, nullptr) << third.error;
}

// TIOCEXCL holds off other users' programs, lock or not (root is let through by the kernel).
TEST(SerialPort, ExclusiveModeRefusesOtherUsers) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to open the pty as another user";
    PseudoTerminal pty;
    ASSERT_FALSE(pty.name().empty());
    ASSERT_EQ(::chmod(pty.name().c_str(), 0666), 0);
    OpenResult held = open_serial_port(pty.name(), 115200);
    ASSERT_NE(held.port, nullptr) << held.error;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        // Refused at the open already, before any advisory lock is tried.
        const int fd = ::open(pty.name().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0 || errno != EBUSY) ::_exit(1);
        const OpenResult r = open_serial_port(pty.name(), 115200);
        ::_exit(r.port == nullptr && r.error == kPortInUse ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace kestrane
