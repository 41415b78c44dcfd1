// The last unkey: a process that ends while it holds the transmitter keyed (a
// fatal signal or, on Windows, an unhandled exception, std::terminate, exit()
// called past main's shut-down) writes PTT off to the radio first. The serial
// port tells the guard what it writes, so the guard knows whether the last PTT
// frame keyed the radio; the port's handle and that state are kept where a
// signal handler may read them.
#pragma once

#include "radio/civ_frame.h"
#include "radio/civ_opcodes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kestrane {

// PTT off, from the controller to the radio: the frame the guard writes.
inline constexpr std::uint8_t kPttOffFrame[] = {civ::kPreamble,       civ::kPreamble,
                                                civ::kRadioAddress,   civ::kControllerAddress,
                                                radio::op::kTransmit, radio::op::transmit::kPtt,
                                                radio::op::kOff,      civ::kEndOfMessage};

// The state the last PTT frame in `bytes` sets (true: keyed); none if they hold none.
constexpr std::optional<bool> last_ptt_state(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t n = sizeof kPttOffFrame;
    std::optional<bool> state;
    for (std::size_t i = 0; i + n <= bytes.size(); ++i) {
        bool ptt = true;
        for (std::size_t k = 0; k < n && ptt; ++k) ptt = k == 6 || bytes[i + k] == kPttOffFrame[k];
        if (ptt && bytes[i + 6] <= 0x01) state = bytes[i + 6] == 0x01;
    }
    return state;
}

// Once, early in main, before any port opens.
void guard_transmitter();

// The open port's system handle (a file descriptor, a HANDLE).
using GuardedPort = std::intptr_t;

// From the serial port. A PTT on counts as keyed before it is written; a PTT off
// as unkeyed once it was written whole.
void guarded_port_opened(GuardedPort port);
void guarded_port_writing(GuardedPort port, std::span<const std::uint8_t> bytes);
void guarded_port_written(GuardedPort port, std::span<const std::uint8_t> bytes);
void guarded_port_closing(GuardedPort port);

// Writes PTT off if the port is open and the radio keyed by us; safe in a signal handler.
void unkey_if_keyed();

} // namespace kestrane
