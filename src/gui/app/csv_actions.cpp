#include "csv_actions.h"

#include "actions.h"
#include "connection.h"
#include "csv_import_job.h"
#include "database/csv_backup.h"
#include "scope/waterfall.h"
#include "settings.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace kestrane {

namespace {

// The file as the operator can find it: a relative name lands in the data folder,
// which the window does not show.
std::string full_path(const std::string& name) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    return error ? name : absolute.lexically_normal().string();
}

// The status after a click: the success text, or "Erreur : " and the error on one
// line; then the file's full path.
void report(AppState& app, const std::optional<std::string>& error, const char* success,
            const std::string& file, bool windows1252 = false) {
    std::string line = error ? "Erreur : " + *error : std::string(success);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    if (windows1252) line += " Fichier lu en Windows-1252 (pas en UTF-8).";
    app.csv_status = line + " (" + full_path(file) + ")";
}

// " (2 lignes refusées : ligne 4, ligne 9)", or nothing when none was.
std::string refusals(const CsvFileRows& rows) {
    if (rows.refused == 0) return {};
    std::string text = " (" + std::to_string(rows.refused) +
                       (rows.refused == 1 ? " ligne refusée : " : " lignes refusées : ");
    for (std::size_t i = 0; i < rows.refused_lines.size(); ++i)
        text += (i ? ", ligne " : "ligne ") + std::to_string(rows.refused_lines[i]);
    if (rows.refused > rows.refused_lines.size()) text += ", …";
    return text + ")";
}

struct TableNames {
    std::string AppState::*file;
    const char* rows_name; // "mémoires", "stations EiBi"
    const char* success;
};

const TableNames& names_of(PendingImport::Table table) {
    static constexpr TableNames kMemories{&AppState::csv_memories_file, "mémoires", "Mémoires restaurées !"};
    static constexpr TableNames kEibi{&AppState::csv_eibi_file, "stations EiBi", "EiBi importée !"};
    return table == PendingImport::Table::Memories ? kMemories : kEibi;
}

void ask(AppState& app, const CsvImportJob& job, CsvImportOutcome& outcome) {
    app.csv_status = job.status_before;
    if (const auto* error = std::get_if<std::string>(&outcome.examined)) {
        report(app, *error, "", job.file);
        return;
    }
    const CsvFileRows& found = std::get<CsvFileRows>(outcome.examined);
    app.csv_pending =
        PendingImport{job.table,
                      "Remplacer les " + std::to_string(outcome.table_rows) + " " +
                          names_of(job.table).rows_name + " actuelles par les " + std::to_string(found.rows) +
                          " du fichier « " + full_path(job.file) + " » ?" + refusals(found),
                      found.windows1252};
}

void replaced(AppState& app, const CsvImportJob& job, CsvImportOutcome& outcome) {
    const CsvTableImport& result = outcome.replaced;
    const std::string success = names_of(job.table).success + refusals(result.rows);
    report(app, result.error, success.c_str(), job.file, job.windows1252 && !result.error);
    if (result.error) return;
    if (job.table == PendingImport::Table::Memories) {
        app.memories = init_and_load_memories();
        ++app.memories_revision;
    } else {
        requery_eibi_lists(app);
    }
}

void apply_outcome(AppState& app, const CsvImportJob& job, CsvImportOutcome& outcome) {
    (job.step == CsvImportStep::Examine ? ask : replaced)(app, job, outcome);
}

} // namespace

void apply_imported_settings(AppState& app, const SettingsMap& imported) {
    if (imported.empty()) return;
    apply_settings(app, imported);
    // As set_frequency would: the radio's range.
    for (Vfo& vfo : app.radio.vfo) vfo.hz = std::clamp(vfo.hz, kMinFrequency, kMaxFrequency);
    mark_user_action(app);
    // The radio takes the imported state as at a connection, the transmitter left as it is.
    if (app.link.connected)
        for (const RadioCommand& command : connection_sequence(app))
            if (!std::holds_alternative<cmd::SetPtt>(command)) send_if_connected(app, command);
    render_waterfall(app.scope);
    refresh_eibi_lists(app);
}

void export_settings_backup(AppState& app) {
    // The running values: a backup made before the first exit holds them too.
    SettingsMap rows = load_settings();
    for (auto& [key, value] : settings_pairs(app)) rows[key] = std::move(value);
    report(app, export_settings_rows_csv(app.csv_settings_file, rows), "Réglages exportés !",
           app.csv_settings_file);
}

void import_settings_backup(AppState& app) {
    if (csv_import_running(app)) return; // one import at a time
    // Nothing is stored either: the file is simply imported again once unkeyed.
    if (refuse_while_transmitting(app)) {
        app.csv_status = kRefusedOnAirText;
        return;
    }
    std::vector<std::pair<std::string, std::string>> stored;
    bool windows1252 = false;
    const auto error = import_settings_csv_into(app.csv_settings_file, stored, &windows1252);
    report(app, error, "Réglages importés !", app.csv_settings_file, windows1252 && !error);
    // Even after a failure part-way: what was stored is what is used, and saved at exit.
    apply_imported_settings(app, SettingsMap(stored.begin(), stored.end()));
}

void export_memories_backup(AppState& app) {
    report(app, export_memories_csv(app.csv_memories_file), "Mémoires exportées !", app.csv_memories_file);
}

void import_memories_backup(AppState& app) {
    start_csv_import(app, CsvImportStep::Examine, PendingImport::Table::Memories);
}

void export_eibi_backup(AppState& app) {
    report(app, export_eibi_csv(app.csv_eibi_file), "EiBi exportée !", app.csv_eibi_file);
}

void import_eibi_backup(AppState& app) {
    start_csv_import(app, CsvImportStep::Examine, PendingImport::Table::Eibi);
}

void confirm_csv_import(AppState& app) {
    if (!app.csv_pending) return;
    const PendingImport pending = std::move(*app.csv_pending);
    app.csv_pending.reset();
    start_csv_import(app, CsvImportStep::Replace, pending.table, pending.windows1252);
}

bool take_csv_import_outcome(AppState& app) {
    return take_csv_import(app, apply_outcome);
}

void cancel_csv_import(AppState& app) {
    app.csv_pending.reset();
}

} // namespace kestrane
