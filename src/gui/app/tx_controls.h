// The transmit row under the VFO card.
#pragma once

#include "app_state.h"

namespace kestrane {

// "RX ACTIF"/"TX ACTIF": inverts transmitting; SetPtt (new value) while connected.
void toggle_transmit(AppState& app);
// "LOCK": inverts tx_lock, which makes Space a latched toggle. Nothing is sent.
void toggle_tx_lock(AppState& app);

} // namespace kestrane
