#include "csv_actions.h"

#include "actions.h"
#include "support/integer_text.h"
#include "database/csv_backup.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrane {

namespace {

// The status after a click: the success text, or "Erreur : " and the error on one line.
void report(AppState& app, const std::optional<std::string>& error, const char* success) {
    if (!error) {
        app.csv_status = success;
        return;
    }
    std::string line = *error;
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    app.csv_status = "Erreur : " + line;
}

} // namespace

void apply_imported_settings(AppState& app, const SettingsMap& stored) {
    if (auto it = stored.find("port_name"); it != stored.end()) app.link.port_name = it->second;
    if (auto it = stored.find("baud_rate"); it != stored.end())
        if (auto rate = parse_decimal<std::uint32_t>(it->second)) app.link.baud_rate = *rate;
    if (auto it = stored.find("frequency"); it != stored.end())
        if (auto hz = parse_decimal<std::int64_t>(it->second)) set_frequency(app, *hz);
    if (auto it = stored.find("tx_lock"); it != stored.end()) app.tx_lock = it->second == "1";
}

void export_settings_backup(AppState& app) {
    report(app, export_settings_csv(app.csv_settings_file), "Réglages exportés !");
}

void import_settings_backup(AppState& app) {
    const auto error = import_settings_csv(app.csv_settings_file);
    report(app, error, "Réglages importés !");
    if (!error) apply_imported_settings(app, load_settings());
}

void export_memories_backup(AppState& app) {
    report(app, export_memories_csv(app.csv_memories_file), "Mémoires exportées !");
}

void import_memories_backup(AppState& app) {
    const auto error = import_memories_csv(app.csv_memories_file);
    report(app, error, "Mémoires restaurées !");
    if (!error) app.memories = init_and_load_memories();
}

void export_eibi_backup(AppState& app) {
    report(app, export_eibi_csv(app.csv_eibi_file), "EiBi exportée !");
}

void import_eibi_backup(AppState& app) {
    const auto error = import_eibi_csv(app.csv_eibi_file);
    report(app, error, "EiBi importée !");
    if (!error) refresh_eibi_lists(app);
}

} // namespace kestrane
