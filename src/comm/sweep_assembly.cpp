/*
 * Division 01 clears the points and reads the axis, divisions 02 to 11 append their bytes, and
 * division 11 hands back a copy of the joined line.
 */
#include "sweep_assembly.h"
#include "sweep_header.h"

namespace kestrane {

std::optional<ev::SpectrumLine> SweepAssembly::add(const civ::ScopeDivision& division) {
    const std::uint8_t d = division.division;
    if (d == kFirstDivision) {
        points_.clear(); // keeps the room already grown
        axis_ = civ::decode_sweep_header(division.data);
        return std::nullopt;
    }
    if (d < 0x02 || d > kLastDivision) return std::nullopt;
    // Restarting here keeps the buffer within kMaxSweepPoints, unless one division alone is
    // longer.
    if (points_.size() + division.data.size() > kMaxSweepPoints) points_.clear();
    points_.insert(points_.end(), division.data.begin(), division.data.end());
    if (d == kLastDivision && !points_.empty()) return ev::SpectrumLine{points_, axis_};
    return std::nullopt;
}

} // namespace kestrane
