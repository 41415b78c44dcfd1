#include "sim_filter_width.h"

namespace kestrane::sim {

namespace {

struct Family {
    std::uint8_t max_index;
    std::array<std::uint8_t, 3> factory; // FIL1..FIL3
};

// SSB 3.0/2.4/1.8 kHz, SSB data 1.2 kHz/500/250 Hz, CW 1.2 kHz/500/250 Hz,
// RTTY 2.4 kHz/500/250 Hz, AM 9/6/3 kHz.
constexpr std::array<Family, kWidthFamilyCount> kFamilies{{
    {40, {34, 28, 22}},
    {40, {16, 9, 4}},
    {40, {16, 9, 4}},
    {31, {28, 9, 4}},
    {49, {44, 29, 14}},
}};

const Family& family(WidthFamily f) {
    return kFamilies[static_cast<std::size_t>(f)];
}

} // namespace

FilterWidths default_filter_widths() {
    FilterWidths widths{};
    for (std::size_t i = 0; i < kWidthFamilyCount; ++i) widths[i] = kFamilies[i].factory;
    return widths;
}

std::optional<WidthFamily> width_family(std::uint8_t mode, bool data) {
    switch (mode) {
    case 0x00:
    case 0x01:
        return data ? WidthFamily::SsbData : WidthFamily::Ssb;
    case 0x02:
        return WidthFamily::Am;
    case 0x03:
    case 0x07:
        return WidthFamily::Cw;
    case 0x04:
    case 0x08:
        return WidthFamily::Rtty;
    default:
        return std::nullopt;
    }
}

std::uint8_t max_width_index(WidthFamily f) {
    return family(f).max_index;
}

unsigned width_hz(WidthFamily f, std::uint8_t index) {
    // AM in 200 Hz steps; the others 50 Hz steps up to 500 Hz, then 100 Hz steps.
    if (f == WidthFamily::Am) return (index + 1u) * 200u;
    return index < 10 ? (index + 1u) * 50u : (index - 4u) * 100u;
}

} // namespace kestrane::sim
