// The real-time spectrum of the scope window.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrane {

// The available width, 80 points high, at the layout position; the marker of the
// operating frequency at `marker` across (the middle in centre mode), none when
// the frequency is off the display. "HORS PLAGE" when the radio says so.
void draw_spectrum(const std::vector<std::uint8_t>& spectrum, std::optional<float> marker = 0.5f,
                   bool out_of_range = false);

} // namespace kestrane
