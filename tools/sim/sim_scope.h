// The simulated scope: sweeps replayed from a real IC-7300 capture, cut into
// 27 00 waveform frames the way the radio sends them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace kestrane::sim {

inline constexpr std::size_t kSweepPoints = 475;     // 9 divisions of 50 points, 1 of 25
inline constexpr std::uint32_t kScopeSpanHz = 50000; // centre mode, ±25 kHz

// The complete sweeps (division 01, then 02..11 adding up to 475 points) in a
// capture of concatenated frames; incomplete ones are skipped.
std::vector<std::vector<std::uint8_t>> replay_sweeps(std::span<const std::uint8_t> capture);

// The 11 frames of one sweep: division 01 carries centre mode, the centre
// frequency and the half span; 02..10 carry 50 points each, 11 the last 25.
std::vector<std::uint8_t> sweep_frames(std::span<const std::uint8_t, kSweepPoints> points,
                                       std::uint64_t centre_hz);

class ScopeSource {
  public:
    explicit ScopeSource(std::vector<std::vector<std::uint8_t>> sweeps);

    // The next sweep's frames. The signals stay put in frequency as the
    // radio is tuned, drift slowly and carry a little noise.
    std::vector<std::uint8_t> next_frames(std::uint64_t centre_hz, std::mt19937& rng);

  private:
    std::vector<std::vector<std::uint8_t>> sweeps_;
    std::size_t index_ = 0;
    double phase_ = 0.0;
};

} // namespace kestrane::sim
