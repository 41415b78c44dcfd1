// The IF filter widths the radio keeps for each mode family and FIL number,
// which 1A 03 reads and sets as an index into the radio's width steps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kestrane::sim {

enum class WidthFamily : std::size_t { Ssb, SsbData, Cw, Rtty, Am, Count };
inline constexpr std::size_t kWidthFamilyCount = static_cast<std::size_t>(WidthFamily::Count);

// Per family, the index of FIL1..FIL3 (the radio's factory widths).
using FilterWidths = std::array<std::array<std::uint8_t, 3>, kWidthFamilyCount>;
FilterWidths default_filter_widths();

// The family of a mode; none for FM, whose three widths are fixed.
std::optional<WidthFamily> width_family(std::uint8_t mode, bool data);

// The highest index a family takes (SSB and CW 40, RTTY 31, AM 49).
std::uint8_t max_width_index(WidthFamily family);

// The passband an index stands for, in hertz.
unsigned width_hz(WidthFamily family, std::uint8_t index);

} // namespace kestrane::sim
