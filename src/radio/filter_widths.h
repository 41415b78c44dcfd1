// The IC-7300's IF filters: for each mode family the factory widths of FIL1,
// FIL2 and FIL3, and the steps in which the radio sets a width (1A 03). One
// table, read by the CAT replies, the CAT capability block and the simulator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kestrane::radio {

enum class FilterFamily : std::uint8_t { Ssb, SsbData, Cw, Rtty, Am, Fm };

struct FilterFamilyWidths {
    FilterFamily family;
    std::array<unsigned, 3> factory_hz; // FIL1..FIL3
    // The filter whose width is the family's normal one (a client's "passband 0").
    std::uint8_t normal;
    // The highest width step 1A 03 takes; 0: the widths are fixed (FM).
    std::uint8_t max_step;
};

// Data SSB has filters of its own (1.2 kHz, 500 Hz, 250 Hz), not the voice ones;
// its widest is its normal one, the one digital modes want.
inline constexpr std::array<FilterFamilyWidths, 6> kFilterWidths{{
    {FilterFamily::Ssb, {3000, 2400, 1800}, 2, 40},
    {FilterFamily::SsbData, {1200, 500, 250}, 1, 40},
    {FilterFamily::Cw, {1200, 500, 250}, 2, 40},
    {FilterFamily::Rtty, {2400, 500, 250}, 2, 31},
    {FilterFamily::Am, {9000, 6000, 3000}, 2, 49},
    {FilterFamily::Fm, {15000, 10000, 7000}, 1, 0},
}};

static_assert(
    [] {
        for (std::size_t i = 0; i < kFilterWidths.size(); ++i)
            if (static_cast<std::size_t>(kFilterWidths[i].family) != i) return false;
        return true;
    }(),
    "kFilterWidths is indexed by its family");

constexpr const FilterFamilyWidths& widths_of(FilterFamily family) {
    return kFilterWidths[static_cast<std::size_t>(family)];
}

// The family of a CI-V mode code (CW-R and RTTY-R share CW's and RTTY's); none for
// a code the radio does not have. The data flag matters for SSB only: AM and FM
// data use the voice filters.
constexpr std::optional<FilterFamily> filter_family(std::uint8_t mode_code, bool data) {
    switch (mode_code) {
    case 0x00:
    case 0x01:
        return data ? FilterFamily::SsbData : FilterFamily::Ssb;
    case 0x02:
        return FilterFamily::Am;
    case 0x03:
    case 0x07:
        return FilterFamily::Cw;
    case 0x04:
    case 0x08:
        return FilterFamily::Rtty;
    case 0x05:
        return FilterFamily::Fm;
    default:
        return std::nullopt;
    }
}

// The width a 1A 03 step stands for: AM in 200 Hz steps; the others in 50 Hz
// steps up to 500 Hz, then 100 Hz steps.
constexpr unsigned width_of_step(FilterFamily family, std::uint8_t step) {
    if (family == FilterFamily::Am) return (step + 1u) * 200u;
    return step < 10 ? (step + 1u) * 50u : (step - 4u) * 100u;
}

// The step of a width, when it is one.
constexpr std::optional<std::uint8_t> step_of_width(FilterFamily family, unsigned hz) {
    for (unsigned step = 0; step <= widths_of(family).max_step; ++step)
        if (width_of_step(family, static_cast<std::uint8_t>(step)) == hz)
            return static_cast<std::uint8_t>(step);
    return std::nullopt;
}

static_assert(
    [] {
        for (const FilterFamilyWidths& w : kFilterWidths)
            for (unsigned hz : w.factory_hz)
                if (w.max_step > 0 && !step_of_width(w.family, hz)) return false;
        return true;
    }(),
    "an adjustable family's factory widths are widths the radio can set");

// The factory width of filter 1..3 (others are clamped into that range).
constexpr unsigned factory_width(FilterFamily family, std::uint8_t filter) {
    const std::uint8_t f = filter < 1 ? 1 : filter > 3 ? 3 : filter;
    return widths_of(family).factory_hz[f - 1u];
}

} // namespace kestrane::radio
