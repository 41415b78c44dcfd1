// The radio's reports of its VFOs taken into the record. The radio says which VFO
// a report describes only as "selected" or "other": the selected one is the record's
// active VFO, the other one the record's other VFO.
#pragma once

#include "app_state.h"
#include "comm/radio_event.h"

#include <cstdint>

namespace kestrane {

// Each returns whether a held value changed.
bool adopt_frequency(AppState& app, std::uint64_t hz);
bool adopt_mode(AppState& app, const ev::ModeInfo& info);
bool adopt_active_vfo(AppState& app, std::uint8_t vfo);
bool adopt_other_frequency(AppState& app, std::uint64_t hz);
bool adopt_other_mode(AppState& app, const ev::OtherMode& info);

} // namespace kestrane
