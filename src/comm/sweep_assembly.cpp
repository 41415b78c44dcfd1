#include "sweep_assembly.h"

namespace kestrane {

std::optional<ev::SpectrumLine> SweepAssembly::add(const civ::ScopeDivision& division) {
    const std::uint8_t d = division.division;
    if (d == kFirstDivision) {
        points_.clear(); // keeps the room already grown
        return std::nullopt;
    }
    if (d < 0x02 || d > kLastDivision) return std::nullopt;
    if (points_.size() + division.data.size() > kMaxSweepPoints) points_.clear();
    points_.insert(points_.end(), division.data.begin(), division.data.end());
    if (d == kLastDivision && !points_.empty()) return ev::SpectrumLine{points_};
    return std::nullopt;
}

} // namespace kestrane
