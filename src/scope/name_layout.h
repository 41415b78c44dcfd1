// Where the names on the spectrum go: each under its frequency on one of a few
// rows, pushed aside, stacked or shortened so that no two are drawn over each
// other. Pure: the text widths come from the caller.
#pragma once

#include "scope_range.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

struct NameEntry {
    std::uint64_t hz;
    std::string name;
};

struct PlacedName {
    std::size_t entry; // index in the entries given
    float tick_x;      // from the left edge
    int row;           // 0 the row next to the ticks, then upwards; -1 when only the tick is drawn
    float left;        // the label's box, from the left edge
    float width;
    std::string text; // the name, or its start and "…"; empty when only the tick is drawn
};

struct NameLayoutSpace {
    float width; // of the display, in points
    int rows;    // rows of labels
    float gap;   // between two labels on a row
};

using TextWidth = std::function<float(std::string_view)>;

inline constexpr std::string_view kEllipsis = "…";

// The entries within the range, left to right by frequency (entries at the same
// frequency in the order given). A label covers its tick and stays within the
// width; two on one row keep `gap` between them.
std::vector<PlacedName> layout_names(const ScopeRange& range, std::span<const NameEntry> entries,
                                     const NameLayoutSpace& space, const TextWidth& text_width);

} // namespace kestrane
