// The frequencies the IC-7300 tunes, receive and transmit alike: 30 kHz to 74.8 MHz.
#pragma once

#include <cstdint>

namespace kestrane {

inline constexpr std::uint64_t kMinFrequency = 30000;
inline constexpr std::uint64_t kMaxFrequency = 74800000;

constexpr bool in_frequency_range(std::uint64_t hz) {
    return hz >= kMinFrequency && hz <= kMaxFrequency;
}

} // namespace kestrane
