// The IF filters (FIL1 to FIL3) and the preamplifier settings (OFF, AMP1, AMP2)
// the IC-7300 takes: what a memory may ask of it.
#pragma once

#include <cstdint>

namespace kestrane {

inline constexpr std::uint8_t kMinFilter = 1;
inline constexpr std::uint8_t kMaxFilter = 3;
inline constexpr std::uint8_t kMaxPreamp = 2;

constexpr bool in_filter_range(std::uint64_t filter) {
    return filter >= kMinFilter && filter <= kMaxFilter;
}

constexpr bool in_preamp_range(std::uint64_t preamp) {
    return preamp <= kMaxPreamp;
}

} // namespace kestrane
