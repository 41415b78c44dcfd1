// The real-time spectrum of the scope window.
#pragma once

#include "scope/scope_state.h"

#include <optional>

namespace kestrane {

// The available width, 80 points high, at the layout position; the marker of the
// operating frequency at `marker` across (the middle in centre mode), none when
// the frequency is off the display. "HORS PLAGE" when the radio says so; the last
// picture greyed under "Liaison perdue" while the link is lost. Shown
// as the scope's spectrum picture when there is a GPU to take it.
void draw_spectrum(ScopeState& scope, std::optional<float> marker = 0.5f, bool out_of_range = false,
                   bool link_lost = false);

} // namespace kestrane
