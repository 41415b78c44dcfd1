// Keyboard and wheel rules of the main window: PTT by the space bar, tuning by
// the wheel and the arrow keys over the VFO card. The view reads the input and
// hands it over; the rules live here so they can be tested without a window.
#pragma once

#include "app_state.h"

#include <cstdint>
#include <optional>

namespace kestrane {

// One frame of the space bar.
struct SpaceInput {
    bool pressed = false;  // went down this frame (platform auto-repeat excluded)
    bool released = false; // went up this frame
    bool pointer_in_window = false;
    bool widget_focused = false; // a text field holds the keyboard
};

// tx_lock set: each press toggles the transmitter. tx_lock clear: press keys,
// release unkeys. A press needs the pointer in the window and no focused field;
// the release of a Space that keyed the transmitter unkeys it wherever the
// pointer is, so a held key can never leave the transmitter on.
void handle_space(AppState& app, const SpaceInput& input);

// Space released, as the window's key callback sees it before any frame: when
// the release unkeys, PTT off goes to the link worker at once, ahead of what is
// queued and of whatever the window thread does next; handle_space records it at
// the next frame as always.
void on_space_released(AppState& app, bool pointer_in_window, bool widget_focused);

// The window lost the keyboard: a transmitter keyed by holding Space is unkeyed,
// since its release will never be seen.
void on_focus_lost(AppState& app);

// One frame of wheel and arrow keys; only acts while vfo_hovered.
struct TuningInput {
    float wheel = 0.0f; // vertical scroll delta of the frame
    bool widget_focused = false;
    bool left = false;
    bool right = false;
    bool up = false;
    bool down = false;
};

// Wheel: one step up or down per frame. Then, unless a field has focus: Left
// and Right move a named step one place coarser or finer (a custom step stays),
// Up and Down tune by the step.
void handle_tuning(AppState& app, const TuningInput& input);

// The next coarser or finer named step; none at the ends of the list or for a custom step.
std::optional<std::uint64_t> coarser_step(std::uint64_t step);
std::optional<std::uint64_t> finer_step(std::uint64_t step);

} // namespace kestrane
