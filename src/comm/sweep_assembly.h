// Joins the divisions of one scope sweep (27 00 frames) into one SpectrumLine,
// with the axis its first division carried.
#pragma once

#include "civ_codec.h"
#include "radio_event.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrane {

inline constexpr std::uint8_t kFirstDivision = 0x01;
inline constexpr std::uint8_t kLastDivision = 0x11;
// Sweeps whose first division keeps getting lost would otherwise pile up for ever;
// past this many points the line starts again from the division at hand.
inline constexpr std::size_t kMaxSweepPoints = 8192;

class SweepAssembly {
  public:
    SweepAssembly() { points_.reserve(512); }

    // Takes one division; returns the finished line on the last division. A sweep
    // whose first division was lost keeps the axis of the one before.
    std::optional<ev::SpectrumLine> add(const civ::ScopeDivision& division);

    const std::vector<std::uint8_t>& points() const { return points_; }

  private:
    std::vector<std::uint8_t> points_;
    std::optional<ScopeAxis> axis_;
};

} // namespace kestrane
