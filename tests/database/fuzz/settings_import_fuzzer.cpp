// The settings backup import on a file of any bytes. What must hold: a refused
// file changes nothing; an accepted one gives each key of a line of two or more
// fields the value of its last such line, and leaves every other key as it was;
// exporting and importing back gives the same settings.
#include "database/csv_backup.h"
#include "fuzz_database.h"
#include "helpers/fuzz_target.h"
#include "support/csv_line.h"

#include <cstdlib>

namespace {

// Every input starts from the settings the first one found: keys earlier inputs
// brought would otherwise pile up, and each export and re-import carry them all.
void restore_first_settings() {
    using namespace kestrane;
    static const SettingsMap first = load_settings();
    const Connection db = open_existing_database();
    if (!db) std::abort();
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_exec(db.get(), "BEGIN; DELETE FROM settings;", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db.get(), "INSERT INTO settings (key, value) VALUES (?, ?)", -1, &insert,
                           nullptr) != SQLITE_OK)
        std::abort();
    for (const auto& [key, value] : first) {
        sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (sqlite3_exec(db.get(), "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

} // namespace

KESTRANE_FUZZ_TARGET(settings_import) {
    using namespace kestrane;
    fuzz::enter_work_folder();
    fuzz::ensure_database();
    restore_first_settings();
    const SettingsMap before = load_settings();
    fuzz::write_bytes("settings.csv", fuzz::as_text(in));
    if (import_settings_csv("settings.csv")) {
        fuzz_require(load_settings() == before, "a refused import changed the settings");
        return;
    }
    SettingsMap expected = before;
    const CsvLines read = read_csv_import_file("settings.csv");
    for (const std::string& line : std::get<std::vector<std::string>>(read)) {
        const auto fields = parse_csv_line(line);
        if (fields.size() >= 2) expected[fields[0]] = fields[1];
    }
    const SettingsMap after = load_settings();
    fuzz_require(after == expected, "the stored settings are not the file's last values over the old ones");

    fuzz_require(!export_settings_csv("export.csv"), "the export failed");
    fuzz_require(!import_settings_csv("export.csv"), "the exported file was refused");
    fuzz_require(load_settings() == after, "exported settings read back differently");
}
