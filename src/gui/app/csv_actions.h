// What the buttons of the CSV backup window do: each runs its operation on the
// file named in its field and puts the outcome in csv_status.
#pragma once

#include "app_state.h"
#include "database/database.h"

namespace kestrane {

void export_settings_backup(AppState& app);
// On success the stored port_name, baud_rate (when it is a number), frequency and
// tx_lock take effect at once; every other key at the next start.
void import_settings_backup(AppState& app);
void export_memories_backup(AppState& app);
// On success the memory list is reloaded (an emptied table gets the presets back).
void import_memories_backup(AppState& app);
void export_eibi_backup(AppState& app);
// On success the EiBi lists are queried again.
void import_eibi_backup(AppState& app);

// The four settings a settings import applies to the running state.
void apply_imported_settings(AppState& app, const SettingsMap& stored);

} // namespace kestrane
