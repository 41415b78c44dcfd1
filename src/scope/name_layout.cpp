#include "name_layout.h"

#include <algorithm>
#include <limits>

namespace kestrane {

namespace {

// The longest start of `name` that, followed by "…", is at most `room` wide;
// empty when not even one character fits.
std::string shortened(std::string_view name, float room, const TextWidth& text_width) {
    std::size_t fits = 0;
    for (std::size_t end = 0; end < name.size();) {
        std::size_t next = end + 1;
        while (next < name.size() && (static_cast<unsigned char>(name[next]) & 0xC0) == 0x80) ++next;
        std::string candidate(name.substr(0, next));
        candidate += kEllipsis;
        if (text_width(candidate) > room) break;
        fits = next;
        end = next;
    }
    if (fits == 0) return {};
    return std::string(name.substr(0, fits)) + std::string(kEllipsis);
}

} // namespace

std::vector<PlacedName> layout_names(const ScopeRange& range, std::span<const NameEntry> entries,
                                     const NameLayoutSpace& space, const TextWidth& text_width) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const double f = range_fraction(range, static_cast<double>(entries[i].hz));
        if (range.width_hz > 0 && f >= 0.0 && f <= 1.0) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return entries[a].hz < entries[b].hz; });

    const float width = std::max(space.width, 0.0f);
    std::vector<float> row_end(static_cast<std::size_t>(std::max(space.rows, 0)),
                               -std::numeric_limits<float>::infinity());
    std::vector<PlacedName> placed;
    placed.reserve(order.size());
    for (std::size_t i : order) {
        const float x = static_cast<float>(range_fraction(range, static_cast<double>(entries[i].hz))) * width;
        PlacedName name{i, x, -1, x, 0.0f, {}};
        const float w = text_width(entries[i].name);
        // Whole, on the first row where it fits under its tick (pushed right if need be).
        for (std::size_t r = 0; r < row_end.size() && w <= width; ++r) {
            const float centred = std::clamp(x - w / 2.0f, 0.0f, width - w);
            const float left = std::max(centred, row_end[r] + space.gap);
            if (left <= x && left + w <= width) {
                name = {i, x, static_cast<int>(r), left, w, entries[i].name};
                break;
            }
        }
        // Else shortened, on the row that leaves it the most room right of the
        // label before it; centred on its tick as far as that label allows.
        if (name.row < 0) {
            float best_room = 0.0f;
            std::size_t best_row = 0;
            for (std::size_t r = 0; r < row_end.size(); ++r) {
                const float start = std::max(row_end[r] + space.gap, 0.0f);
                if (start <= x && width - start > best_room) {
                    best_room = width - start;
                    best_row = r;
                }
            }
            if (std::string text = shortened(entries[i].name, best_room, text_width); !text.empty()) {
                const float sw = text_width(text);
                const float start = std::max(row_end[best_row] + space.gap, 0.0f);
                const float left = std::clamp(x - sw / 2.0f, start, width - sw);
                name = {i, x, static_cast<int>(best_row), left, sw, std::move(text)};
            }
        }
        if (name.row >= 0) row_end[static_cast<std::size_t>(name.row)] = name.left + name.width;
        placed.push_back(std::move(name));
    }
    return placed;
}

} // namespace kestrane
