// The IF filter widths the simulated radio keeps for each mode family and FIL
// number, which 1A 03 reads and sets as a step of the radio's width table.
#pragma once

#include "radio/filter_widths.h"

#include <array>
#include <cstdint>
#include <optional>

namespace kestrane::sim {

using radio::FilterFamily;

// Per family, the step of FIL1..FIL3 (FM's fixed widths have none).
using FilterWidths = std::array<std::array<std::uint8_t, 3>, radio::kFilterWidths.size()>;
FilterWidths default_filter_widths();

// The family whose widths 1A 03 sets for a mode; none for FM, whose widths are fixed.
std::optional<FilterFamily> width_family(std::uint8_t mode, bool data);

} // namespace kestrane::sim
