// The frequencies the scope's display spans, from the radio's sweep header when
// it sends one, else from the operator's span around the operating frequency.
#pragma once

#include "radio/scope_axis.h"

#include <cstdint>
#include <optional>

namespace kestrane {

struct ScopeRange {
    std::uint64_t centre_hz = 0;
    std::uint64_t width_hz = 0; // left edge to right edge

    double low_hz() const { return static_cast<double>(centre_hz) - static_cast<double>(width_hz) / 2.0; }
    double high_hz() const { return static_cast<double>(centre_hz) + static_cast<double>(width_hz) / 2.0; }
    bool operator==(const ScopeRange&) const = default;
};

// Centre mode: the header's centre, twice its half span. Fixed mode: the middle
// of the two edges, their distance. No header: `frequency`, `span`.
ScopeRange visible_range(const std::optional<ScopeAxis>& axis, std::uint64_t frequency, std::uint32_t span);

// Where `hz` lies across the display: 0 at the left edge, 1 at the right
// (outside 0..1 when off the display).
double range_fraction(const ScopeRange& range, double hz);

} // namespace kestrane
