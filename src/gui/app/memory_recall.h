// Recalling a stored memory onto the radio.
#pragma once

#include "app_state.h"

#include <cstdint>

namespace kestrane {

// Puts the memory's settings on the active VFO and, while connected, sends them
// all, unchanged ones included; the frequency is taken as stored, unclamped.
// Refused while transmitting.
void recall_memory(AppState& app, std::uint64_t frequency, Mode mode, bool is_data, std::uint8_t filter,
                   std::uint8_t preamp);

} // namespace kestrane
