// Reading and writing the key/value settings table.
#include "settings_table.h"
#include "database.h"
#include "transaction.h"

#include <sqlite3.h>

namespace kestrane {

SettingsMap load_settings() {
    SettingsMap settings;
    const Connection db = open_database();
    if (!db) return settings;
    Statement rows = db.prepare(kSelectSettingsSql);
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
    Transaction transaction(db);
    if (transaction.begin_error()) return transaction.begin_error();
    {
        Statement upsert = db.prepare(kUpsertSettingSql);
        if (!upsert) return db.error_message();
        for (const auto& [key, value] : pairs) {
            if (!upsert.bind_text(1, key) || !upsert.bind_text(2, value) || upsert.step() != SQLITE_DONE) {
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
