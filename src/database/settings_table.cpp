// Reading and writing the key/value settings table.
#include "database.h"

#include <sqlite3.h>

namespace kestrane {

namespace {

constexpr const char* kUpsertSetting =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";

// Ends a failed transaction, if the engine has not already ended it, and passes the error on.
std::string abandon(const Connection& db, std::string error) {
    if (db.in_transaction()) (void)db.execute("ROLLBACK");
    return error;
}

} // namespace

SettingsMap load_settings() {
    SettingsMap settings;
    const Connection db = open_database();
    if (!db) return settings;
    Statement rows = db.prepare("SELECT key, value FROM settings");
    if (!rows) return settings;
    while (rows.step() == SQLITE_ROW) {
        auto key = rows.column_text(0);
        auto value = rows.column_text(1);
        if (key && value) settings.insert_or_assign(std::move(*key), std::move(*value));
    }
    return settings;
}

std::optional<std::string> save_settings(const std::vector<std::pair<std::string, std::string>>& pairs) {
    const Connection db = open_database();
    if (!db) return db.open_error();
    if (auto error = db.execute("BEGIN DEFERRED")) return error;
    {
        Statement upsert = db.prepare(kUpsertSetting);
        if (!upsert) return abandon(db, db.error_message());
        for (const auto& [key, value] : pairs) {
            if (!upsert.bind_text(1, key) || !upsert.bind_text(2, value) || upsert.step() != SQLITE_DONE) {
                std::string error = db.error_message();
                upsert.reset();
                return abandon(db, std::move(error));
            }
            upsert.reset();
        }
    }
    if (auto error = db.execute("COMMIT"); error || db.in_transaction())
        return abandon(db, error.value_or(db.error_message()));
    return std::nullopt;
}

} // namespace kestrane
