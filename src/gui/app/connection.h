// The connection operations the window calls: connect, disconnect, power on and
// off, the commands that bring the radio to the window's state, and the port list.
#pragma once

#include "app_state.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrane {

// The serial speeds offered in "Configuration COM".
inline constexpr std::array<std::uint32_t, 6> kBaudRates = {4800, 9600, 19200, 38400, 57600, 115200};

// While the link is lost it is tried again this often.
inline constexpr auto kReconnectPeriod = std::chrono::seconds(2);
inline constexpr const char* kReconnectText = "Liaison perdue : nouvelle tentative toutes les 2 s…";
inline constexpr const char* kReconnectedText = "Liaison rétablie";
inline constexpr const char* kPowerOffQuestion = "Éteindre la radio ?";

// Opens the port, starts the worker and queues the connection sequence (when
// connect_pushes_settings) or the connection reads. Either way the panel's PTT
// state goes to receive first: connecting never keys. On
// success the link is connected and the communication window closes; on failure
// returns "Erreur d'ouverture: ..." and the link stays disconnected. While already
// connected it starts nothing: a second worker would hold the port beside the first.
std::optional<std::string> connect(AppState& app);

// Queues PTT off, then ends the worker; the port closes once the worker has
// written what is still queued. The panel's PTT state goes to receive, and a lost
// link is no longer tried again.
void disconnect(AppState& app);

// disconnect, then waits up to `limit` for the worker to write what is queued and
// end (at exit, so that PTT off reaches the radio before the process goes).
// Returns false when the worker had not ended in time.
bool disconnect_and_wait(AppState& app, Clock::duration limit);

// connect, then the power-on command (written after the connection sequence).
std::optional<std::string> power_on(AppState& app);

// Only while connected: power-off command, 100 ms for the worker to write it, disconnect.
void power_off(AppState& app);

// "⏻ Éteindre": asks kPowerOffQuestion (only while connected); the answer
// switches the radio off (power_off) or leaves it on.
void ask_power_off(AppState& app);
void answer_power_off(AppState& app, bool switch_off);

// The worker reported the link lost: disconnect, the meters at rest, and the link
// tried again every kReconnectPeriod, as the status line says.
void lose_link(AppState& app, const std::string& reason);
// The radio answered a new link after a loss.
void end_link_loss(AppState& app);
// An attempt when one is due (the link lost, not connected, its time come); a port
// that cannot be opened is tried again a period later. Returns whether it tried.
bool retry_link(AppState& app, Clock::time_point now);
// How long until retry_link has something to do; none when nothing is lost.
std::optional<Clock::duration> until_retry(const AppState& app, Clock::time_point now);
// Connected, or lost and tried again: "Déconnecter" is offered.
bool link_held(const AppState& app);

// The 29 commands that put the radio in the state the window holds.
std::vector<RadioCommand> connection_sequence(const AppState& app);
// What the window learns the radio's state by, changing nothing but the scope
// stream, which follows scope_enabled: ReadState, then SetScope.
std::vector<RadioCommand> connection_reads(const AppState& app);

// The buttons' handling: a failure is written as one line on standard error and
// shown in the status line; nothing else changes.
void connect_from_button(AppState& app);
void power_on_from_button(AppState& app);
std::string one_line(std::string text);

// Replaces available_ports by the ports present; a failed listing keeps the old list.
void refresh_ports(AppState& app);

} // namespace kestrane
