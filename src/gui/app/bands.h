// The band buttons of the first list tab: ranges, the frequency and mode each
// button tunes to, and the colour it shows while the frequency lies in its range.
#pragma once

#include "app_state.h"
#include "colour.h"

#include <array>
#include <cstdint>
#include <string>

namespace kestrane {

struct Band {
    const char* label;
    std::uint64_t low;  // inclusive
    std::uint64_t high; // inclusive
    std::uint64_t frequency;
    Mode mode;
    Colour colour;
};

inline constexpr Colour kBandBlue{13, 71, 161};
inline constexpr Colour kBandOrange{230, 81, 0};
inline constexpr Colour kBandRed{211, 47, 47};

// Display order: the ten amateur bands, then CB and the pirate bands. Ranges
// overlap ("88m" and "80m" share 3 500 000 Hz); every band holding the frequency shows selected.
inline constexpr std::array<Band, 15> kBands{{
    {"160m", 1800000, 2000000, 1840000, Mode::Lsb, kBandBlue},
    {"80m", 3500000, 3800000, 3650000, Mode::Lsb, kBandBlue},
    {"40m", 7000000, 7200000, 7100000, Mode::Lsb, kBandBlue},
    {"30m", 10100000, 10150000, 10100000, Mode::Cw, kBandBlue},
    {"20m", 14000000, 14350000, 14200000, Mode::Usb, kBandBlue},
    {"17m", 18068000, 18168000, 18100000, Mode::Usb, kBandBlue},
    {"15m", 21000000, 21450000, 21200000, Mode::Usb, kBandBlue},
    {"12m", 24890000, 24990000, 24900000, Mode::Usb, kBandBlue},
    {"10m", 28000000, 29700000, 28500000, Mode::Usb, kBandBlue},
    {"6m", 50000000, 52000000, 50100000, Mode::Usb, kBandBlue},
    {"CB C19", 26960000, 27410000, 27185000, Mode::Am, kBandOrange},
    {"SSTV", 27650000, 27750000, 27700000, Mode::Usb, kBandOrange},
    {"11m DX", 27553000, 27557000, 27555000, Mode::Usb, kBandRed},
    {"45m", 6500000, 6700000, 6660000, Mode::Lsb, kBandRed},
    {"88m", 3200000, 3500000, 3420000, Mode::Lsb, kBandRed},
}};

constexpr bool band_selected(const Band& band, std::uint64_t hz) {
    return hz >= band.low && hz <= band.high;
}

constexpr bool in_any_band(std::uint64_t hz) {
    for (const Band& band : kBands)
        if (band_selected(band, hz)) return true;
    return false;
}

// "BANDES " followed by "★" while the frequency lies in some band.
std::string band_tab_label(std::uint64_t hz);

// A band button: tune to the band's frequency and mode; filter and data flag stay.
void press_band(AppState& app, const Band& band);

} // namespace kestrane
