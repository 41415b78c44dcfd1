// Reading and writing the key/value settings table.
#include "settings_table.h"
#include "database.h"
#include "transaction.h"

#include <sqlite3.h>

namespace kestrane {

// Collects every readable key/value row. An open, prepare or step failure sets error, while rows
// read before a failing step are kept in values.
SettingsRead read_settings() {
    SettingsRead read;
    const Connection db = open_database();
    if (!db) {
        read.error = db.open_error();
        return read;
    }
    Statement rows = db.prepare(kSelectSettingsSql);
    if (!rows) {
        read.error = db.error_message();
        return read;
    }
    for (;;) {
        const int code = rows.step();
        if (code == SQLITE_DONE) break;
        if (code != SQLITE_ROW) {
            read.error = db.error_message();
            break;
        }
        auto key = rows.column_text(0);
        auto value = rows.column_text(1);
        // A row with an unreadable key or value is skipped without setting error.
        if (key && value) read.values.insert_or_assign(std::move(*key), std::move(*value));
    }
    return read;
}

// Drops the error, so a failed read gives an empty or partial map.
SettingsMap load_settings() {
    return read_settings().values;
}

// Writes all pairs inside one transaction and returns before commit at the first failure. Commit
// therefore runs only when every pair was written.
std::optional<std::string> save_settings(const std::vector<std::pair<std::string, std::string>>& pairs,
                                         LockWait wait) {
    const Connection db = open_database(wait);
    if (!db) return db.open_error();
    Transaction transaction(db);
    if (transaction.begin_error()) return transaction.begin_error();
    {
        Statement upsert = db.prepare(kUpsertSettingSql);
        if (!upsert) return db.error_message();
        for (const auto& [key, value] : pairs) {
            if (!upsert.bind_text(1, key) || !upsert.bind_text(2, value) || upsert.step() != SQLITE_DONE) {
                // The message is copied before reset so that it is the one from the failing call.
                std::string error = db.error_message();
                upsert.reset();
                return error;
            }
            upsert.reset();
        }
    }
    return transaction.commit();
}

} // namespace kestrane
