// Colours of the control tables, kept free of the drawing toolkit so the app
// layer can hold them; the view turns them into its own colour type.
#pragma once

#include <cstdint>

namespace kestrane {

struct Colour {
    std::uint8_t r, g, b;
    constexpr bool operator==(const Colour&) const = default;
};

} // namespace kestrane
