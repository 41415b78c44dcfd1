// The transmit row under the VFO card.
#pragma once

#include "app_state.h"

namespace kestrane {

// Keys or unkeys as every control does: transmitting, the key's time, SetPtt while
// connected (sent even when the record already holds the value: it may be stale).
void set_transmit(AppState& app, bool on);

// "RX ACTIF"/"TX ACTIF": inverts transmitting; SetPtt (new value) while connected.
void toggle_transmit(AppState& app);
// "LOCK": inverts tx_lock, which makes Space a latched toggle. Nothing is sent.
void toggle_tx_lock(AppState& app);

} // namespace kestrane
