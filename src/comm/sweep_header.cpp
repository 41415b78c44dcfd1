#include "sweep_header.h"

namespace kestrane::civ {

namespace {

// Five BCD bytes, least significant pair first; none when a digit is above 9.
std::optional<std::uint64_t> bcd_frequency(std::span<const std::uint8_t> bytes) {
    std::uint64_t hz = 0;
    for (std::size_t k = bytes.size(); k-- > 0;) {
        const unsigned high = bytes[k] >> 4, low = bytes[k] & 0x0Fu;
        if (high > 9 || low > 9) return std::nullopt;
        hz = hz * 100 + high * 10 + low;
    }
    return hz;
}

} // namespace

std::optional<ScopeAxis> decode_sweep_header(std::span<const std::uint8_t> data) {
    if (data.size() < kSweepHeaderSize) return std::nullopt;
    if (data[0] != 0x00 && data[0] != 0x01) return std::nullopt;
    const auto first = bcd_frequency(data.subspan(1, 5));
    const auto second = bcd_frequency(data.subspan(6, 5));
    if (!first || !second) return std::nullopt;
    ScopeAxis axis{static_cast<ScopeMode>(data[0]), *first, *second, data[11] != 0x00};
    if (axis.mode == ScopeMode::Centre ? axis.second_hz == 0 : axis.second_hz <= axis.first_hz)
        return std::nullopt;
    return axis;
}

} // namespace kestrane::civ
