/*
 * Works out the frequencies the display spans, and where a frequency falls across it.
 */
#include "scope_range.h"

namespace kestrane {

ScopeRange visible_range(const std::optional<ScopeAxis>& axis, std::uint64_t frequency, std::uint32_t span) {
    if (!axis) return {frequency, span};
    // Centre mode's second value is a half span, so it is doubled into the full width.
    if (axis->mode == ScopeMode::Centre) return {axis->first_hz, axis->second_hz * 2};
    const std::uint64_t width = axis->second_hz - axis->first_hz; // the header's edges are in order
    return {axis->first_hz + width / 2, width};
}

double range_fraction(const ScopeRange& range, double hz) {
    // With no width every frequency lands in the middle, and nothing is divided by zero.
    if (range.width_hz == 0) return 0.5;
    return (hz - range.low_hz()) / static_cast<double>(range.width_hz);
}

} // namespace kestrane
