// Recalling a stored memory onto the radio.
#pragma once

#include "app_state.h"

#include <cstdint>

namespace kestrane {

inline constexpr const char* kRecallRefused =
    "Impossible de rappeler cette mémoire : fréquence, filtre ou préampli hors des plages de la radio.";

// Puts the memory's settings on the active VFO and, while connected, sends them
// all, unchanged ones included. A memory the radio cannot take (written by
// another program) changes nothing and sends nothing: the status line says so,
// and false is returned. Refused (false) while transmitting.
bool recall_memory(AppState& app, std::uint64_t frequency, Mode mode, bool is_data, std::uint8_t filter,
                   std::uint8_t preamp);

} // namespace kestrane
