// What the scope window draws around its spectrum: the names of the stations on
// the air and of the memories above it, the frequency scale under it.
#pragma once

#include "gui/app/app_state.h"

namespace kestrane {

// The names' strip, full width, at the layout position, while either kind is
// shown: hovering a name shows its entry, a click tunes there.
void draw_spectrum_names(AppState& app);

// The scale strip, full width, at the layout position: kHz ticks and labels,
// the operating frequency marked (at the edge, pointing out, when off the display).
void draw_frequency_scale(const AppState& app);

// Where the operating frequency lies across the display, 0 to 1 (0.5 in centre
// mode on the frequency); none when it is off the display.
std::optional<float> frequency_marker(const AppState& app);

} // namespace kestrane
