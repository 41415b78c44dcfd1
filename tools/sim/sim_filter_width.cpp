/*
 * Builds the factory FIL1..FIL3 width steps for each filter family from the radio's width table,
 * and maps a mode to the family whose widths can be set.
 */
#include "sim_filter_width.h"

namespace kestrane::sim {

FilterWidths default_filter_widths() {
    FilterWidths steps{};
    for (const radio::FilterFamilyWidths& w : radio::kFilterWidths) {
        // Families whose max_step is 0 have fixed widths, so their steps stay zero.
        if (w.max_step == 0) continue;
        for (std::size_t i = 0; i < 3; ++i)
            steps[static_cast<std::size_t>(w.family)][i] = *radio::step_of_width(w.family, w.factory_hz[i]);
    }
    return steps;
}

std::optional<FilterFamily> width_family(std::uint8_t mode, bool data) {
    const auto family = radio::filter_family(mode, data);
    if (!family || radio::widths_of(*family).max_step == 0) return std::nullopt;
    return family;
}

} // namespace kestrane::sim
