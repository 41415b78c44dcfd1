// The serial port as the link worker sees it: open by name at a baud rate
// (8N1, no flow control), read with a 10 ms timeout, write, close on destruction.
// The platform implementation lives behind open_serial_port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrane {

inline constexpr int kSerialReadTimeoutMs = 10;

struct ReadResult {
    enum class Status { Data, Timeout, Error };
    Status status = Status::Timeout;
    std::size_t count = 0; // bytes read when Data
    std::string error;     // system text when Error
};

class SerialPort {
  public:
    virtual ~SerialPort() = default;
    // Waits at most the read timeout; a hang-up is an error, not a timeout.
    virtual ReadResult read(std::span<std::uint8_t> buffer) = 0;
    // Writes every byte or reports failure.
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
};

struct OpenResult {
    std::unique_ptr<SerialPort> port; // null on failure
    std::string error;                // the system's message on failure
};

OpenResult open_serial_port(const std::string& name, std::uint32_t baud_rate);

// Serial devices with hardware behind them, full device paths, sorted; nullopt when listing fails.
std::optional<std::vector<std::string>> list_serial_ports();

} // namespace kestrane
