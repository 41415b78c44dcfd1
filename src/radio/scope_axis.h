// What the first division of each scope sweep tells about the display: its mode
// and the two frequencies that place it, and whether the signal is out of range.
#pragma once

#include <cstdint>

namespace kestrane {

enum class ScopeMode : std::uint8_t { Centre = 0x00, Fixed = 0x01 };

struct ScopeAxis {
    ScopeMode mode = ScopeMode::Centre;
    std::uint64_t first_hz = 0;  // the centre (centre mode) or the lower edge (fixed)
    std::uint64_t second_hz = 0; // the half span (centre mode) or the upper edge (fixed)
    bool out_of_range = false;
    bool operator==(const ScopeAxis&) const = default;
};

} // namespace kestrane
