// Insert, update and delete of one memory.
#include "memories_write.h"

#include "connection.h"
#include "memories_table.h"
#include "support/int64_saturation.h"

#include <sqlite3.h>

namespace kestrane {

namespace {

// Rewrites every column but id of the row whose id is bound as ?8. The first seven parameters
// match those of the insert.
constexpr const char* kUpdateMemory =
    "UPDATE memories SET category = ?1, name = ?2, frequency = ?3, mode = ?4, is_data = ?5, filter = ?6, "
    "preamp = ?7 WHERE id = ?8";
constexpr const char* kDeleteMemory = "DELETE FROM memories WHERE id = ?1";

// Gathers the seven values that the insert and the update bind the same way. The views point into
// the caller's arguments and live only for the call.
struct MemoryValues {
    std::string_view category;
    std::string_view name;
    std::uint64_t frequency;
    Mode mode;
    bool is_data;
    std::uint8_t filter;
    std::uint8_t preamp;
};

// Binds in parameter order and stops at the first failing bind. A frequency above the signed
// 64-bit range is stored as the largest value the column holds.
bool bind_values(Statement& statement, const MemoryValues& memory) {
    return statement.bind_text(1, memory.category) && statement.bind_text(2, memory.name) &&
           statement.bind_int64(3, saturate_to_int64(memory.frequency)) &&
           statement.bind_text(4, mode_text(memory.mode)) &&
           statement.bind_int64(5, memory.is_data ? 1 : 0) && statement.bind_int64(6, memory.filter) &&
           statement.bind_int64(7, memory.preamp);
}

enum class Rows { Any, AtLeastOne };

// Opens a connection, prepares `sql`, lets `bind` fill it and runs it once.
template <class Bind> std::optional<std::string> run_once(const char* sql, Bind bind, Rows rows = Rows::Any) {
    const Connection db = open_database();
    if (!db) return db.open_error();
    Statement statement = db.prepare(sql);
    // None of these statements returns rows, so only SQLITE_DONE counts as success. A failed
    // prepare, bind or step returns the connection's error message.
    if (!statement || !bind(statement) || statement.step() != SQLITE_DONE) return db.error_message();
    // sqlite3_changes counts the rows changed by the last statement. A count of 0 with AtLeastOne
    // means no row had the id.
    if (rows == Rows::AtLeastOne && sqlite3_changes(db.get()) == 0) return std::string(kMemoryGone);
    return std::nullopt;
}

} // namespace

std::optional<std::string> insert_memory(std::string_view category, std::string_view name,
                                         std::uint64_t frequency, Mode mode, bool is_data,
                                         std::uint8_t filter, std::uint8_t preamp) {
    const MemoryValues memory{category, name, frequency, mode, is_data, filter, preamp};
    return run_once(kInsertMemorySql, [&](Statement& s) { return bind_values(s, memory); });
}

std::optional<std::string> update_memory(std::int32_t id, std::string_view category, std::string_view name,
                                         std::uint64_t frequency, Mode mode, bool is_data,
                                         std::uint8_t filter, std::uint8_t preamp) {
    const MemoryValues memory{category, name, frequency, mode, is_data, filter, preamp};
    // The id is bound last, as ?8, after the seven shared values.
    return run_once(
        kUpdateMemory, [&](Statement& s) { return bind_values(s, memory) && s.bind_int64(8, id); },
        Rows::AtLeastOne);
}

std::optional<std::string> delete_memory(std::int32_t id) {
    return run_once(kDeleteMemory, [&](Statement& s) { return s.bind_int64(1, id); });
}

} // namespace kestrane
