// What the EIBI tab and the "STATIONS PROBABLES" card share.
#pragma once

#include <cstdint>
#include <string>

namespace kestrane {

// A frequency in MHz with three decimals, zero-padded to six characters: 09.790.
std::string megahertz_text(std::uint64_t hz);

} // namespace kestrane
