// The connection operations the window calls: connect, disconnect, power on and
// off, the commands that bring the radio to the window's state, and the port list.
#pragma once

#include "app_state.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrane {

// Opens the port, starts the worker and queues the connection sequence. On
// success the link is connected and the communication window closes; on failure
// returns "Erreur d'ouverture: ..." and the link stays disconnected. While already
// connected it starts nothing: a second worker would hold the port beside the first.
std::optional<std::string> connect(AppState& app);

// Queues PTT off when transmitting, then ends the worker; the port closes once
// the worker has written what is still queued. Clears transmitting.
void disconnect(AppState& app);

// disconnect, then waits up to `limit` for the worker to write what is queued and
// end (at exit, so that PTT off reaches the radio before the process goes).
// Returns false when the worker had not ended in time.
bool disconnect_and_wait(AppState& app, Clock::duration limit);

// connect, then the power-on command (written after the connection sequence).
std::optional<std::string> power_on(AppState& app);

// Only while connected: power-off command, 100 ms for the worker to write it, disconnect.
void power_off(AppState& app);

// The 29 commands that put the radio in the state the window holds.
std::vector<RadioCommand> connection_sequence(const AppState& app);

// The buttons' handling: a failure is written as one line on standard error and
// shown in the status line; nothing else changes.
void connect_from_button(AppState& app);
void power_on_from_button(AppState& app);
std::string one_line(std::string text);

// Replaces available_ports by the ports present; a failed listing keeps the old list.
void refresh_ports(AppState& app);

} // namespace kestrane
