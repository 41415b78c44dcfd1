/*
 * Turns scope data into CI-V waveform frames and back: `replay_sweeps` pulls complete sweeps from
 * a capture of concatenated frames, and `sweep_frames` cuts one sweep into division frames.
 * `ScopeSource` holds the replayed sweeps, or one synthetic sweep when none is usable, and plays
 * them in turn. Each call to `next_frames` maps the sweep onto an absolute frequency grid, adds
 * slow drift and noise, then frames it. `index_` and `phase_` carry over between calls, and the
 * random generator belongs to the caller.
 */
#include "sim_scope.h"

#include "comm/civ_codec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <variant>

namespace kestrane::sim {

namespace {

constexpr std::uint8_t kLastDivision = 0x11; // BCD 11
constexpr std::size_t kDivisionPoints = 50;

// Packs n as two BCD digits, so 10 becomes 0x10 and 11 becomes 0x11; this holds only for n below
// 100.
std::uint8_t division_bcd(std::size_t n) {
    return static_cast<std::uint8_t>(((n / 10) << 4) | (n % 10));
}

void append_division(std::vector<std::uint8_t>& out, std::uint8_t division,
                     std::span<const std::uint8_t> data) {
    // Each frame names its own division and the last division, 11, so a reader can tell when the
    // sweep ends.
    const std::uint8_t head[] = {
        civ::kPreamble, civ::kPreamble, civ::kControllerAddress, civ::kRadioAddress, 0x27, 0x00, 0x00,
        division,       kLastDivision};
    out.insert(out.end(), std::begin(head), std::end(head));
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(civ::kEndOfMessage);
}

// A quiet band with a few carriers, for a capture that holds no sweep.
std::vector<std::uint8_t> synthetic_sweep() {
    // Background level 4; each carrier spans seven points, falling from 60 at its centre through
    // 45, 30 and 15 at offsets of ±1 to ±3.
    std::vector<std::uint8_t> points(kSweepPoints, 4);
    for (int centre : {60, 170, 230, 390})
        for (int offset = -3; offset <= 3; ++offset)
            points[static_cast<std::size_t>(centre + offset)] =
                static_cast<std::uint8_t>(60 - 15 * std::abs(offset));
    return points;
}

} // namespace

std::vector<std::vector<std::uint8_t>> replay_sweeps(std::span<const std::uint8_t> capture) {
    std::vector<std::vector<std::uint8_t>> sweeps;
    std::vector<std::uint8_t> points;
    bool started = false;
    std::size_t p = 0;
    while (p + 1 < capture.size()) {
        if (capture[p] != civ::kPreamble || capture[p + 1] != civ::kPreamble) {
            ++p;
            continue;
        }
        // A frame runs to the first FD; with no FD left, the tail is incomplete and scanning
        // stops.
        const auto end =
            std::find(capture.begin() + static_cast<std::ptrdiff_t>(p), capture.end(), civ::kEndOfMessage);
        if (end == capture.end()) break;
        const auto frame = capture.subspan(p, static_cast<std::size_t>(end - capture.begin()) - p + 1);
        p += frame.size();
        const civ::Decoded decoded = civ::decode_frame(frame, false);
        const auto* division = std::get_if<civ::ScopeDivision>(&decoded);
        if (!division) continue;
        // Division 01 starts a sweep and drops any partial points. Data before a 01 is ignored,
        // and a sweep missing a division (say 05, leaving 425 points) is not kept.
        if (division->division == 0x01) {
            points.clear();
            started = true;
        } else if (started && division->division >= 0x02 && division->division <= kLastDivision) {
            points.insert(points.end(), division->data.begin(), division->data.end());
            if (division->division == kLastDivision) {
                if (points.size() == kSweepPoints) sweeps.push_back(points);
                started = false;
            }
        }
    }
    return sweeps;
}

std::vector<std::uint8_t> sweep_frames(std::span<const std::uint8_t, kSweepPoints> points,
                                       std::uint64_t centre_hz) {
    std::vector<std::uint8_t> out;
    out.reserve(600);
    // Byte 0 is the mode, the centre is copied from byte 1, the half span (25000 Hz) from byte 6,
    // and byte 11 is the range flag.
    std::array<std::uint8_t, 12> first{};
    first[0] = 0x00; // centre mode
    const auto centre = civ::encode_frequency(centre_hz);
    const auto half_span = civ::encode_frequency(kScopeSpanHz / 2);
    std::copy(centre.begin(), centre.end(), first.begin() + 1);
    std::copy(half_span.begin(), half_span.end(), first.begin() + 6);
    first[11] = 0x00; // within range
    append_division(out, 0x01, first);
    // Divisions 02 to 10 take 50 points each (450), and 11 takes the last 25.
    for (std::size_t n = 2, from = 0; from < kSweepPoints; ++n) {
        const std::size_t count = std::min(kDivisionPoints, kSweepPoints - from);
        append_division(out, division_bcd(n), points.subspan(from, count));
        from += count;
    }
    return out;
}

ScopeSource::ScopeSource(std::vector<std::vector<std::uint8_t>> sweeps) : sweeps_(std::move(sweeps)) {
    // This keeps `sweeps_` non-empty, which `next_frames` relies on for its indexing and modulo.
    std::erase_if(sweeps_, [](const auto& s) { return s.size() != kSweepPoints; });
    if (sweeps_.empty()) sweeps_.push_back(synthetic_sweep());
}

std::vector<std::uint8_t> ScopeSource::next_frames(std::uint64_t centre_hz, std::mt19937& rng) {
    const std::vector<std::uint8_t>& source = sweeps_[index_];
    index_ = (index_ + 1) % sweeps_.size();
    // At 0.04 rad per call, the drift below swings between -2 and +2 bins over about 157 sweeps.
    phase_ = std::fmod(phase_ + 0.04, 2.0 * M_PI);

    // Bin of the display's first point on an absolute frequency grid, so that
    // tuning moves the picture and a signal keeps its frequency.
    const std::uint64_t first_bin = centre_hz * kSweepPoints / kScopeSpanHz;
    const auto drift = static_cast<std::int64_t>(std::lround(2.0 * std::sin(phase_)));
    std::uniform_int_distribution<int> noise(-3, 3);
    std::array<std::uint8_t, kSweepPoints> points{};
    for (std::size_t i = 0; i < kSweepPoints; ++i) {
        // For example, at 14074000 Hz `first_bin` is 133703, which is 228 modulo 475, so point 0
        // shows source bin 228 plus drift; each bin is about 105 Hz.
        const auto bin = static_cast<std::int64_t>((first_bin + i) % kSweepPoints) + drift;
        const auto at = static_cast<std::size_t>((bin + static_cast<std::int64_t>(kSweepPoints)) %
                                                 static_cast<std::int64_t>(kSweepPoints));
        points[i] = static_cast<std::uint8_t>(std::clamp(source[at] + noise(rng), 0, 160));
    }
    return sweep_frames(points, centre_hz);
}

} // namespace kestrane::sim
