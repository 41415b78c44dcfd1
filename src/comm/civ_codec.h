// CI-V frame codec for the IC-7300 (address 0x94, controller 0xE0): frame
// building, BCD numbers, the polling frames and the reply table. No I/O.
#pragma once

#include "radio_command.h"
#include "radio_event.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace kestrane::civ {

inline constexpr std::uint8_t kRadioAddress = 0x94;
inline constexpr std::uint8_t kControllerAddress = 0xE0;
inline constexpr std::uint8_t kBroadcastAddress = 0x00;
inline constexpr std::uint8_t kPreamble = 0xFE;
inline constexpr std::uint8_t kEndOfMessage = 0xFD;

using Bytes = std::vector<std::uint8_t>;

Bytes build_frame(std::uint8_t command, std::optional<std::uint8_t> subcommand,
                  std::span<const std::uint8_t> data = {});
std::array<std::uint8_t, 5> encode_frequency(std::uint64_t hz);
std::array<std::uint8_t, 2> encode_level(std::uint8_t value);
std::uint8_t decode_bcd(std::span<const std::uint8_t> bytes);
std::uint64_t decode_frequency(std::span<const std::uint8_t, 5> bytes);

// The frames written for one command, in order (SetScope gives two, Disconnect none;
// SetDataMode on needs the filter of the last SetMode written in the connection).
std::vector<Bytes> command_frames(const RadioCommand& command, std::uint8_t last_filter);

// A frame from the first FE to the FD inclusive that the controller accepts:
// at least 6 bytes, destination E0 or 00, source 94.
bool is_accepted(std::span<const std::uint8_t> frame);

// A scope waveform division handed to the sweep assembly.
struct ScopeDivision {
    std::uint8_t division;
    std::span<const std::uint8_t> data;
};

using Decoded = std::variant<std::monostate, RadioEvent, ScopeDivision>;

// Applies the reply table to one accepted frame.
Decoded decode_frame(std::span<const std::uint8_t> frame, bool last_data_flag);

} // namespace kestrane::civ
