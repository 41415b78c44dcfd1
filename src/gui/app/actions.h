// What the window's controls do to the application record. Every control:
// change AppState, mark_user_action, and only while connected queue a command.
#pragma once

#include "app_state.h"
#include "eibi_lists.h"
#include "radio/frequency_range.h"

#include <cstdint>

namespace kestrane {

inline constexpr auto kGuardWindow = std::chrono::milliseconds(500);
inline constexpr const char* kRefusedOnAirText = "Impossible pendant l'émission";

void mark_user_action(AppState& app);
// link_send on the application's link: queued only while connected.
void send_if_connected(AppState& app, RadioCommand command);
void request_redraw(AppState& app);

// While the transmitter is keyed, nothing may swap the VFO, change the mode or retune
// by a jump (band, memory, imported settings): returns true and says so in the status
// line. Tuning by the wheel, the knob or the arrows stays allowed, as on the radio.
bool refuse_while_transmitting(AppState& app);

void set_frequency(AppState& app, std::int64_t hz);
// Refused while transmitting.
void go_to(AppState& app, std::uint64_t hz, Mode mode);
void select_vfo(AppState& app, std::uint8_t vfo);

} // namespace kestrane
