// Building the application record at start and saving it at exit.
#pragma once

#include "app_state.h"
#include "database/database_check.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace kestrane {

// How long the start waits for another program's lock on memories.db to go.
inline constexpr auto kStartDatabaseWait = std::chrono::seconds(5);

// Shown in the window while the start waits for the lock.
inline constexpr const char* kDatabaseHeldWaitText =
    "memories.db est verrouillé par un autre programme : attente…";

// The status line when the stored settings could not be read at start: "Impossible
// d'utiliser la base (<reason>) : réglages par défaut, …".
std::string settings_unread_text(const std::string& reason);

// Written on `errors` at exit instead of the save, when the stored settings were never read.
inline constexpr const char* kSettingsKeptUnread =
    "Kestrane : les réglages enregistrés n'ont pas pu être lus au démarrage ; ils sont conservés tels quels.";

// Checks memories.db until another program's lock on it goes or `limit` passes;
// while it waits, calls `show` with the text to show, which draws it and pauses
// a moment (returning false stops the wait: the window was closed). Returns the
// last check.
DatabaseCheck wait_for_database(Clock::duration limit, const std::function<bool(const std::string&)>& show);

// The start-up sequence: ports, memories, settings, station lists, scope and its
// history, help text. A database found unusable (or still held) is not read: the
// settings take their defaults, are never written over the stored ones, and the
// status line says why.
void start_up(AppState& app, const DatabaseCheck& database = check_database());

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
// download, then save the settings (unless they were never read), then the
// waterfall history; a failed save is said on `errors`. A download that
// did not stop in time is left running (eibi_download_running): the process may end without it.
void shut_down(AppState& app, Clock::duration write_limit = kExitWriteLimit, std::FILE* errors = stderr);

} // namespace kestrane
