// The first division of a scope sweep (27 00, division 01) carries no points but
// the display's axis: a mode byte (00 centre, 01 fixed), two 5-byte BCD
// frequencies (centre and half span, or lower and upper edge) and an
// out-of-range byte.
#pragma once

#include "radio/scope_axis.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kestrane::civ {

inline constexpr std::size_t kSweepHeaderSize = 12;

// The axis the data bytes of a first division give, or none when they carry no
// header (older firmware sends none) or one that places nothing: an unknown mode,
// a digit that is not BCD, a zero half span, edges not in order.
std::optional<ScopeAxis> decode_sweep_header(std::span<const std::uint8_t> data);

} // namespace kestrane::civ
