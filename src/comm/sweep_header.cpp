/*
 * Turns a first division's 12 header bytes into an axis: the mode at byte 0, BCD frequencies at
 * bytes 1–5 and 6–10, and the flag at byte 11.
 */
#include "sweep_header.h"

#include "civ_codec.h"

namespace kestrane::civ {

std::optional<ScopeAxis> decode_sweep_header(std::span<const std::uint8_t> data) {
    if (data.size() < kSweepHeaderSize) return std::nullopt;
    if (data[0] != 0x00 && data[0] != 0x01) return std::nullopt;
    const auto first = decode_frequency(data.subspan<1, 5>());
    const auto second = decode_frequency(data.subspan<6, 5>());
    if (!first || !second) return std::nullopt;
    ScopeAxis axis{static_cast<ScopeMode>(data[0]), *first, *second, data[11] != 0x00};
    // Centre mode needs a nonzero half span; fixed mode needs the upper edge strictly above the
    // lower, so equal edges are refused.
    if (axis.mode == ScopeMode::Centre ? axis.second_hz == 0 : axis.second_hz <= axis.first_hz)
        return std::nullopt;
    return axis;
}

} // namespace kestrane::civ
