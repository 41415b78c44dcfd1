// What the buttons of the CSV backup window do: each runs its operation on the
// file named in its field and puts the outcome in csv_status.
#pragma once

#include "app_state.h"
#include "database/database.h"

namespace kestrane {

// The running values (stored keys of other programs kept beside them).
void export_settings_backup(AppState& app);
// Every key the file held is used at once, through the start-up parsing, and so
// is what the exit saves. Refused while transmitting: it would retune the radio.
void import_settings_backup(AppState& app);
void export_memories_backup(AppState& app);
// Reads the file off the window thread, then asks (csv_pending): how many
// memories the file's rows replace, and which lines it refuses.
void import_memories_backup(AppState& app);
void export_eibi_backup(AppState& app);
// Asks first, as the memories import does.
void import_eibi_backup(AppState& app);

// The question answered: the import runs off the window thread (on success the
// memory list is reloaded, an emptied table getting the presets back, or the
// EiBi lists queried again), or nothing does.
void confirm_csv_import(AppState& app);
void cancel_csv_import(AppState& app);

// Each frame: the running import's progress in csv_status, and its outcome
// applied once it came (the question asked, or the import's result reported).
// True when the window has something new to show.
bool take_csv_import_outcome(AppState& app);

// The imported settings applied to the running state: see apply_settings, then the
// radio's frequency range, and the radio tuned to them when connected.
void apply_imported_settings(AppState& app, const SettingsMap& imported);

} // namespace kestrane
