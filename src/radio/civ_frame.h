// The bytes that frame every CI-V message, and the two addresses this program
// speaks between: the radio's facts, below every layer that writes to it.
#pragma once

#include <cstdint>

namespace kestrane::civ {

inline constexpr std::uint8_t kRadioAddress = 0x94;
inline constexpr std::uint8_t kControllerAddress = 0xE0;
inline constexpr std::uint8_t kBroadcastAddress = 0x00;
inline constexpr std::uint8_t kPreamble = 0xFE;
inline constexpr std::uint8_t kEndOfMessage = 0xFD;

} // namespace kestrane::civ
