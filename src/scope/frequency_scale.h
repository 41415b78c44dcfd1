// The frequency scale under the spectrum: ticks labelled in kHz at the finest
// step from a table whose labels keep apart on the width. Pure: the text widths
// come from the caller.
#pragma once

#include "name_layout.h"
#include "scope_range.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrane {

// Steps in hertz, finest first: 1, 2 and 5 of each power of ten, and 25 for the
// spans of a quarter.
inline constexpr std::array<std::uint64_t, 16> kScaleSteps = {
    100,   200,   500,   1000,   2000,   2500,   5000,   10000,
    20000, 25000, 50000, 100000, 200000, 250000, 500000, 1000000,
};

struct ScaleTick {
    float x; // from the left edge
    std::string label;
};

// Hertz as kHz in the shortest exact decimal form (1 800 000 -> "1800", 7 074 500 -> "7074.5").
std::string khz_label(std::uint64_t hz);

// The multiples of the step within the range, left to right. The step is the
// finest whose every label, with `gap` on either side, fits between its ticks;
// no tick when even the coarsest does not.
std::vector<ScaleTick> frequency_scale(const ScopeRange& range, float width, float gap,
                                       const TextWidth& text_width);

} // namespace kestrane
