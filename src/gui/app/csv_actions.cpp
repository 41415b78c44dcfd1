#include "csv_actions.h"

#include "actions.h"
#include "connection.h"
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

// What the import of one whole table needs to ask first and then to do.
struct TableImport {
    PendingImport::Table table;
    std::string AppState::*file;
    std::variant<CsvFileRows, std::string> (*file_rows)(const std::filesystem::path&);
    std::uint64_t (*table_rows)();
    const char* rows_name; // "mémoires", "stations EiBi"
};

constexpr TableImport kMemoriesImport{PendingImport::Table::Memories, &AppState::csv_memories_file,
                                      memories_csv_rows, memories_table_rows, "mémoires"};
constexpr TableImport kEibiImport{PendingImport::Table::Eibi, &AppState::csv_eibi_file, eibi_csv_rows,
                                  eibi_table_rows, "stations EiBi"};

void ask_import(AppState& app, const TableImport& import) {
    const std::string& file = app.*import.file;
    auto rows = import.file_rows(file);
    if (const auto* error = std::get_if<std::string>(&rows)) {
        report(app, *error, "", file);
        return;
    }
    const CsvFileRows& found = std::get<CsvFileRows>(rows);
    app.csv_pending = PendingImport{
        import.table,
        "Remplacer les " + std::to_string(import.table_rows()) + " " + import.rows_name +
            " actuelles par les " + std::to_string(found.rows) + " du fichier « " + full_path(file) + " » ?",
        found.windows1252};
}

void run_memories_import(AppState& app, bool windows1252) {
    const auto error = import_memories_csv(app.csv_memories_file);
    report(app, error, "Mémoires restaurées !", app.csv_memories_file, windows1252 && !error);
    if (!error) {
        app.memories = init_and_load_memories();
        ++app.memories_revision;
    }
}

void run_eibi_import(AppState& app, bool windows1252) {
    const auto error = import_eibi_csv(app.csv_eibi_file);
    report(app, error, "EiBi importée !", app.csv_eibi_file, windows1252 && !error);
    if (!error) requery_eibi_lists(app);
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
    ask_import(app, kMemoriesImport);
}

void export_eibi_backup(AppState& app) {
    report(app, export_eibi_csv(app.csv_eibi_file), "EiBi exportée !", app.csv_eibi_file);
}

void import_eibi_backup(AppState& app) {
    ask_import(app, kEibiImport);
}

void confirm_csv_import(AppState& app) {
    if (!app.csv_pending) return;
    const PendingImport pending = std::move(*app.csv_pending);
    app.csv_pending.reset();
    if (pending.table == PendingImport::Table::Memories)
        run_memories_import(app, pending.windows1252);
    else
        run_eibi_import(app, pending.windows1252);
}

void cancel_csv_import(AppState& app) {
    app.csv_pending.reset();
}

} // namespace kestrane
