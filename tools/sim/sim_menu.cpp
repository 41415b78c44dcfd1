/*
 * Fills the menu values with each listed item's factory setting, and turns a two-byte BCD item
 * number into that item's index in kMenuItems.
 */
#include "sim_menu.h"

namespace kestrane::sim {

MenuValues default_menu_values() {
    MenuValues values{};
    for (std::size_t i = 0; i < kMenuCount; ++i) values[i] = kMenuItems[i].factory;
    return values;
}

std::optional<std::size_t> menu_index(std::uint8_t high, std::uint8_t low) {
    // Reads one BCD byte as two decimal digits: 0x66 becomes 66.
    auto digits = [](std::uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); };
    // Any nibble above 9 is not BCD. For example, 00 66 gives 0 * 100 + 66 = 66, which matches
    // data_off_mod at index 2.
    if ((high >> 4) > 9 || (high & 0x0F) > 9 || (low >> 4) > 9 || (low & 0x0F) > 9) return std::nullopt;
    const int number = digits(high) * 100 + digits(low);
    for (std::size_t i = 0; i < kMenuCount; ++i)
        if (kMenuItems[i].number == number) return i;
    return std::nullopt;
}

} // namespace kestrane::sim
