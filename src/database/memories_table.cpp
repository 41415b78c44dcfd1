// Schema, migration, preset seeding and reading of the memories table.
#include "memories_table.h"
#include "database.h"
#include "preset_memories.h"

#include <sqlite3.h>

#include <array>

namespace kestrane {

namespace {

// Run one by one; a failing statement does not stop the next.
constexpr std::array<const char*, 4> kSchema = {
    "CREATE TABLE IF NOT EXISTS memories (id INTEGER PRIMARY KEY AUTOINCREMENT, category TEXT NOT NULL, "
    "name TEXT NOT NULL, frequency INTEGER NOT NULL, mode TEXT NOT NULL);",
    "CREATE TABLE IF NOT EXISTS eibi (id INTEGER PRIMARY KEY AUTOINCREMENT, frequency INTEGER NOT NULL, "
    "station TEXT NOT NULL, time TEXT NOT NULL, language TEXT NOT NULL, target TEXT NOT NULL);",
    "CREATE INDEX IF NOT EXISTS idx_eibi_freq ON eibi(frequency);",
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);",
};

// Pairs a column's name, looked up by column_exists, with the ALTER statement that adds it when it
// is absent.
struct AddedColumn {
    const char* name;
    const char* alter;
};

// Columns that memories tables of older versions lack, in the order they are added.
constexpr std::array<AddedColumn, 3> kAddedColumns = {{
    {"is_data", "ALTER TABLE memories ADD COLUMN is_data INTEGER DEFAULT 0;"},
    {"filter", "ALTER TABLE memories ADD COLUMN filter INTEGER DEFAULT 1;"},
    {"preamp", "ALTER TABLE memories ADD COLUMN preamp INTEGER DEFAULT 0;"},
}};

// Lists by category text, then by frequency within a category. No COLLATE clause is given, so
// texts compare by SQLite's default binary collation.
constexpr const char* kListMemories =
    "SELECT id, category, name, frequency, mode, is_data, filter, preamp FROM "
    "memories ORDER BY category ASC, frequency ASC";

// Uses one prepared insert for every preset. Each pass binds all seven parameters, steps once and
// resets, so no binding from the previous preset carries into the next.
void seed_presets(const Connection& db) {
    Statement insert = db.prepare(kInsertMemorySql);
    if (!insert) return;
    for (const PresetMemory& preset : kPresetMemories) {
        insert.bind_text(1, preset.category);
        insert.bind_text(2, preset.name);
        insert.bind_int64(3, static_cast<std::int64_t>(preset.frequency));
        insert.bind_text(4, mode_text(preset.mode));
        // Every preset is stored with DATA off (0) and filter 1, the same values as the defaults
        // of the added columns.
        insert.bind_int64(5, 0);
        insert.bind_int64(6, 1);
        insert.bind_int64(7, preset.preamp);
        insert.step(); // a failing insert does not stop the others
        insert.reset();
    }
}

// A row whose identity, texts or frequency cannot be read is left out.
std::optional<Memory> read_memory(const Statement& row) {
    auto id = row.column_integer<std::int32_t>(0);
    auto category = row.column_text(1);
    auto name = row.column_text(2);
    auto frequency = row.column_integer<std::uint64_t>(3);
    auto mode = row.column_text(4);
    if (!id || !category || !name || !frequency || !mode) return std::nullopt;

    Memory memory;
    memory.id = *id;
    memory.category = std::move(*category);
    memory.name = std::move(*name);
    memory.frequency = *frequency;
    // An unknown mode text reads as AM. A missing or unreadable filter or preamp falls back to 1
    // and 0, the column defaults.
    memory.mode = mode_from_text(*mode).value_or(Mode::Am);
    // Only an integer exactly 1 counts as data; 0, any other number or an unreadable value reads
    // as false.
    memory.is_data = row.column_integer<std::int32_t>(5) == 1;
    memory.filter = row.column_integer<std::uint8_t>(6).value_or(1);
    memory.preamp = row.column_integer<std::uint8_t>(7).value_or(0);
    return memory;
}

} // namespace

bool column_exists(const Connection& db, std::string_view column) {
    Statement info = db.prepare("PRAGMA table_info(memories)");
    if (!info) return false;
    for (;;) {
        const int rc = info.step();
        if (rc != SQLITE_ROW) return false;
        if (info.column_text(1) == column) return true;
    }
}

int migrate_memories_table(const Connection& db) {
    int added = 0;
    for (const AddedColumn& column : kAddedColumns) {
        // Checking first keeps the migration repeatable: a table that already has the column is
        // not altered again.
        if (column_exists(db, column.name)) continue;
        if (!db.execute(column.alter)) ++added;
    }
    return added;
}

std::vector<Memory> init_and_load_memories() {
    const Connection db = open_database();
    if (!db) return {};
    // Each schema statement uses IF NOT EXISTS, so this can run at every start. A failure is
    // ignored and the remaining statements still run.
    for (const char* statement : kSchema) (void)db.execute(statement);
    migrate_memories_table(db);

    std::int64_t count = 0;
    {
        Statement counting = db.prepare("SELECT COUNT(*) FROM memories");
        if (!counting) return {};
        if (counting.step() == SQLITE_ROW) count = counting.column_int64(0).value_or(0);
    }
    // Nothing remembers that the presets were written once: an emptied table gets them back.
    if (count == 0) seed_presets(db);
    // The list is read through a new connection opened by list_memories.
    return list_memories();
}

std::vector<Memory> list_memories() {
    const Connection db = open_database();
    if (!db) return {};
    Statement rows = db.prepare(kListMemories);
    if (!rows) return {};
    std::vector<Memory> memories;
    while (rows.step() == SQLITE_ROW)
        if (auto memory = read_memory(rows)) memories.push_back(std::move(*memory));
    return memories;
}

} // namespace kestrane
