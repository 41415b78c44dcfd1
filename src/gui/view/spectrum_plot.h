// The real-time spectrum of the scope window.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrane {

// The available width, 80 points high, at the layout position.
void draw_spectrum(const std::vector<std::uint8_t>& spectrum);

} // namespace kestrane
