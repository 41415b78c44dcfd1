// The set-mode menu items the radio answers on 1A 05 <item, 4 BCD digits>
// besides the two USB audio levels: each value is a fixed number of BCD
// bytes, most significant first, within a range. Items not listed here are refused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kestrane::sim {

struct MenuItem {
    std::uint16_t number; // as on the radio's list; 0066 travels as 00 66
    const char* key;      // its name in `state`
    std::uint8_t bytes;   // BCD bytes of the value
    std::uint32_t max;    // 0..max as a decimal number (20261216 for 20 26 12 16)
    std::uint32_t factory;
};

// flrig reads 0053 in CW and 0058 at start-up, and writes 0191 at start-up;
// their meaning is not known here, so they take any one-byte value. flrig
// also sets the radio's clock (0094 date, 0095 time) at start-up.
inline constexpr std::array<MenuItem, 9> kMenuItems{{
    {53, "menu_0053", 1, 99, 0},
    {58, "menu_0058", 1, 99, 0},
    {66, "data_off_mod", 1, 3, 0},       // modulation input, DATA off: 0 MIC, 1 ACC, 2 MIC+ACC, 3 USB
    {67, "data_mod", 1, 3, 3},           // modulation input, DATA on: the same choices
    {94, "date", 4, 20991231, 20000101}, // yyyy mm dd
    {95, "time", 2, 2359, 0},            // hh mm
    {96, "utc_offset", 3, 140001, 0},    // hh mm, then 00 plus or 01 minus
    {159, "vox_delay", 1, 20, 2},        // 0.0..2.0 s in 0.1 s steps
    {191, "menu_0191", 1, 99, 0},
}};
inline constexpr std::size_t kMenuCount = kMenuItems.size();

using MenuValues = std::array<std::uint32_t, kMenuCount>;
MenuValues default_menu_values();

// The listed item that two BCD bytes name.
std::optional<std::size_t> menu_index(std::uint8_t high, std::uint8_t low);

} // namespace kestrane::sim
