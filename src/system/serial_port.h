// The serial port as the link worker sees it: open by name at a baud rate
// (8N1, no flow control), wait for bytes or a wake-up, read, write, close on
// destruction. The platform implementation lives behind open_serial_port.
#pragma once

#include "port_wake_up.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace kestrane {

inline constexpr int kSerialReadTimeoutMs = 10;

struct ReadResult {
    enum class Status { Data, Timeout, Error };
    Status status = Status::Timeout;
    std::size_t count = 0; // bytes read when Data
    std::string error;     // system text when Error
};

enum class WaitResult { Readable, Woken, Timeout };

class SerialPort {
  public:
    virtual ~SerialPort() = default;
    // Blocks until a read would not wait (bytes, or a failure read() reports),
    // the port's wake-up is signalled or `timeout` passes, so that a worker with
    // nothing to do sleeps. A port without a wait of its own says Readable at
    // once and lets read() wait its timeout: the worker then ticks.
    virtual WaitResult wait(std::chrono::milliseconds timeout) {
        (void)timeout;
        return WaitResult::Readable;
    }
    // What ends this port's wait early; shared with the threads that must wake it.
    virtual std::shared_ptr<PortWakeUp> wake_up() { return std::make_shared<NoWakeUp>(); }
    // Waits at most the read timeout; a hang-up is an error, not a timeout.
    virtual ReadResult read(std::span<std::uint8_t> buffer) = 0;
    // Writes every byte or reports failure.
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;

  private:
    struct NoWakeUp final : PortWakeUp {
        void signal() override {}
    };
};

struct OpenResult {
    std::unique_ptr<SerialPort> port; // null on failure
    std::string error;                // the system's message on failure
};

// The error text when another program (or another Kestrane) holds the port.
inline constexpr const char* kPortInUse = "le port est déjà utilisé par un autre programme";

// How long an open waits for the lock: a worker told to stop still writes what
// was queued (PTT off first) before it lets go of the port.
inline constexpr std::chrono::milliseconds kPortLockWait{2500};

// Opens the port for this program alone (TIOCEXCL and an advisory lock), with DTR
// and RTS low: the radio can be set to key the transmitter from either line.
OpenResult open_serial_port(const std::string& name, std::uint32_t baud_rate);

} // namespace kestrane
