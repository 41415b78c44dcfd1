// Cuts the controller's byte stream into CI-V frames the way the radio's own
// parser does: a run of FE bytes opens a frame (the addresses follow the last
// FE), FD closes it, and an FE in the middle starts over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kestrane::sim {

struct ReceivedFrame {
    std::size_t preamble = 0;       // FE bytes in the opening run (2 for a plain frame)
    std::vector<std::uint8_t> body; // after the last FE, up to but not including FD
};

// Longest FE run kept (a wake-up run is 150); more is line noise.
inline constexpr std::size_t kMaxPreamble = 4096;
// Longest body accepted; a longer one without FD is dropped.
inline constexpr std::size_t kMaxBody = 256;

class FrameReader {
  public:
    // Appends every frame completed by these bytes to `out`, in order.
    void feed(std::span<const std::uint8_t> bytes, std::vector<ReceivedFrame>& out);

  private:
    enum class Stage { Idle, Preamble, Body };
    Stage stage_ = Stage::Idle;
    ReceivedFrame current_;
};

// The frame exactly as it was received: the FE run, the body, FD.
std::vector<std::uint8_t> raw_bytes(const ReceivedFrame& frame);

} // namespace kestrane::sim
