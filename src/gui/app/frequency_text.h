// A frequency as the lists show it.
#pragma once

#include <cstdint>
#include <string>

namespace kestrane {

// MHz with three decimals, zero-padded on the left to `width` characters
// (width 7: 014.074; width 6: 14.074, 07.074, 09.790).
std::string padded_mhz(std::uint64_t hz, int width);

} // namespace kestrane
