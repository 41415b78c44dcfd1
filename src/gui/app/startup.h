// Building the application record at start and saving it at exit.
#pragma once

#include "app_state.h"

#include <chrono>
#include <cstdio>

namespace kestrane {

// The start-up sequence: ports, memories, settings, station lists, scope and its
// history, help text.
void start_up(AppState& app);

// Long enough for the worker to write a whole connection sequence still queued
// (29 commands at 20 ms) and the PTT off behind it.
inline constexpr auto kExitWriteLimit = std::chrono::seconds(2);

// Written on `errors` when the worker could not confirm PTT off within the limit.
inline constexpr const char* kUnkeyUnconfirmed =
    "Kestrane : la coupure de l'émission n'a pas pu être confirmée, l'émetteur est peut-être encore en "
    "émission.";

// Written on `errors` when the exit save of the settings or of the history fails,
// followed by the reason; the previous content stays as it was.
inline constexpr const char* kSettingsNotSaved = "Kestrane : les réglages n'ont pas été enregistrés : ";
inline constexpr const char* kHistoryNotSaved =
    "Kestrane : l'historique de la chute d'eau n'a pas été enregistré : ";

// The exit hook: disconnect first (PTT off reaches the radio), stop an EiBi
// download, then save the settings, then the waterfall history; a failed save is
// said on `errors`. A download that
// did not stop in time is left running (eibi_download_running): the process may end without it.
void shut_down(AppState& app, Clock::duration write_limit = kExitWriteLimit, std::FILE* errors = stderr);

} // namespace kestrane
