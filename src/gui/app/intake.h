// The first steps of every frame: take in what the other threads sent.
#pragma once

#include "app_state.h"

#include <optional>
#include <string>

namespace kestrane {

struct Intake {
    bool any_event = false;         // something came: ask for a redraw
    bool changed = false;           // some applied value differs from what was held (scope lines aside)
    bool frequency_applied = false; // the EiBi lists were refreshed
    std::optional<std::string> link_lost;
};

// At most one EiBi status text, then every radio event in arrival order through
// apply_event; after a Frequency,
// refresh the EiBi lists. On LinkLost the link is lost (lose_link); the first
// report after a loss ends it.
Intake take_in(AppState& app);

// Applies one radio report; guarded reports are dropped within 500 ms of the last
// user action. Returns whether a held value changed.
bool apply_event(AppState& app, const RadioEvent& event, Clock::time_point now);

} // namespace kestrane
