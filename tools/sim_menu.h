// The set-mode menu items the radio answers on 1A 05 <item, 4 BCD digits>
// besides the two USB audio levels: each value is a fixed number of BCD
// bytes within a range. Items not listed here are refused.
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
    std::uint8_t max;     // one BCD byte, 0..max
    std::uint8_t factory;
};

// flrig reads 0053 in CW and 0058 at start-up, and writes 0191 at start-up;
// their meaning is not known here, so they take any one-byte value.
inline constexpr std::array<MenuItem, 6> kMenuItems{{
    {53, "menu_0053", 99, 0},
    {58, "menu_0058", 99, 0},
    {66, "data_off_mod", 3, 0}, // modulation input, DATA off: 0 MIC, 1 ACC, 2 MIC+ACC, 3 USB
    {67, "data_mod", 3, 3},     // modulation input, DATA on: the same choices
    {159, "vox_delay", 20, 2},  // 0.0..2.0 s in 0.1 s steps
    {191, "menu_0191", 99, 0},
}};
inline constexpr std::size_t kMenuCount = kMenuItems.size();

using MenuValues = std::array<std::uint8_t, kMenuCount>;
MenuValues default_menu_values();

// The listed item that two BCD bytes name.
std::optional<std::size_t> menu_index(std::uint8_t high, std::uint8_t low);

} // namespace kestrane::sim
