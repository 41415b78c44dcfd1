/*
 * Decides once whether memories.db can be opened and read. check_database opens it without waiting
 * for any lock and counts the schema rows; on any failure, unusable turns the SQLite code and text
 * into Held (busy or locked, worth waiting for) or Unusable, with a French reason for the
 * operator.
 */
#include "database_check.h"

#include "connection.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace kestrane {

namespace {

DatabaseCheck unusable(int code, const std::string& text) {
    std::error_code ignored;
    // A folder at the database path is tested before the code, since the code it yields is no sign
    // of the cause.
    if (std::filesystem::is_directory(kDatabaseFile, ignored))
        return {DatabaseAccess::Unusable, "memories.db est un dossier"};
    // Masking keeps SQLite's primary result code, so an extended code such as a busy-snapshot one
    // still counts as busy.
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return {DatabaseAccess::Held, "memories.db est verrouillé par un autre programme"};
    case SQLITE_NOTADB:
        return {DatabaseAccess::Unusable, "memories.db n'est pas une base de données SQLite"};
    case SQLITE_CORRUPT:
        return {DatabaseAccess::Unusable, "memories.db est endommagé"};
    default:
        return {DatabaseAccess::Unusable, "memories.db ne peut pas être ouvert (" + text + ")"};
    }
}

} // namespace

DatabaseCheck check_database() {
    const Connection db = open_database(LockWait::None);
    if (!db) return unusable(db.error_code(), db.open_error());
    // Reading the schema takes the shared lock an exclusive holder refuses.
    Statement schema = db.prepare("SELECT COUNT(*) FROM sqlite_master");
    if (!schema) return unusable(db.error_code(), db.error_message());
    const int step = schema.step();
    // With no lock wait, another holder's lock surfaces here as busy rather than delaying the
    // start.
    if (step != SQLITE_ROW) return unusable(db.error_code(), db.error_message());
    return {};
}

} // namespace kestrane
