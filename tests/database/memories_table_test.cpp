/*
 * Tests for the memories table: making memories.db with its schema and the preset memories, adding
 * missing columns to older tables, matching column names exactly, and reading rows whose values
 * have loose types. Each test starts in an empty temporary folder through InTempFolder. It shapes
 * the table with raw SQL through run, then calls init_and_load_memories or list_memories and
 * compares the result with expected Memory values. The presets are added only when the table holds
 * no row at all, readable or not.
 */
#include "database/database.h"
#include "database/preset_memories.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <tuple>

namespace kestrane {
namespace {

using test_support::InTempFolder;

// Each helper opens its own connection, so every query sees what earlier calls have committed.
class MemoriesTable : public InTempFolder {
  protected:
    // EXPECT rather than ASSERT, since an ASSERT cannot stand in a function that returns a value;
    // a failed open is reported with its open_error and still returned.
    static Connection db() {
        Connection connection = open_database();
        EXPECT_TRUE(connection) << connection.open_error();
        return connection;
    }
    // ASSERT_FALSE here returns only from this helper, not from the calling test, so the test goes
    // on after a failed statement.
    static void run(const char* sql) {
        const auto error = db().execute(sql);
        ASSERT_FALSE(error) << sql << ": " << *error;
    }
    // Reads the first column of the first row; when column_int64 gives no value, -1 comes back, so
    // the failure shows as a mismatch.
    static std::int64_t scalar(const char* sql) {
        const Connection connection = db();
        Statement statement = connection.prepare(sql);
        EXPECT_TRUE(statement) << sql;
        EXPECT_EQ(statement.step(), SQLITE_ROW) << sql;
        return statement.column_int64(0).value_or(-1);
    }
    // Gives entries such as "table memories" or "index idx_eibi_freq", matched by name below; a
    // null text becomes "?".
    static std::set<std::string> schema_objects() {
        const Connection connection = db();
        Statement statement = connection.prepare("SELECT type || ' ' || name FROM sqlite_master");
        std::set<std::string> names;
        while (statement.step() == SQLITE_ROW) names.insert(statement.column_text(0).value_or("?"));
        return names;
    }
    static std::vector<std::string> memory_columns() {
        const Connection connection = db();
        Statement statement = connection.prepare("PRAGMA table_info(memories)");
        std::vector<std::string> names;
        while (statement.step() == SQLITE_ROW) names.push_back(statement.column_text(1).value_or("?"));
        return names;
    }
};

// The column order of a freshly made table; a five-column table migrated in the test below ends in
// the same order.
const std::vector<std::string> kFullColumns = {"id",   "category", "name",   "frequency",
                                               "mode", "is_data",  "filter", "preamp"};

TEST_F(MemoriesTable, MissingFileIsCreatedWithSchemaAndThePresetsInListOrder) {
    ASSERT_FALSE(std::filesystem::exists("memories.db"));
    const std::vector<Memory> memories = init_and_load_memories();

    EXPECT_TRUE(std::filesystem::is_regular_file("memories.db"));
    const auto objects = schema_objects();
    for (const char* expected : {"table memories", "table eibi", "table settings", "index idx_eibi_freq"})
        EXPECT_TRUE(objects.count(expected)) << expected;
    EXPECT_EQ(memory_columns(), kFullColumns);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM settings"), 0);

    // Categories by their UTF-8 bytes, then frequency.
    const std::vector<std::pair<std::string, int>> groups = {
        {"\xE2\x8F\xB0 SIGNAUX HORAIRES", 7},
        {"\xE2\x9C\x88\xEF\xB8\x8F AVIATION & VOLMET", 5},
        {"\xF0\x9F\x93\xBB RADIODIFFUSION (SWL)", 8},
        {"\xF0\x9F\x94\xB4 URGENCE & S\xC3\x89"
         "CURIT\xC3\x89 HF",
         3},
    };
    ASSERT_EQ(memories.size(), 23u);
    std::size_t row = 0;
    // The group counts add up to the 23 asserted above: 7 + 5 + 8 + 3.
    for (const auto& [category, count] : groups) {
        for (int i = 0; i < count; ++i, ++row) {
            EXPECT_EQ(memories[row].category, category) << row;
            if (i > 0) {
                // Frequencies rise strictly within a category; the check is skipped for the first
                // row of each group.
                EXPECT_LT(memories[row - 1].frequency, memories[row].frequency) << row;
            }
        }
    }

    // Every preset is there once, with its fields.
    std::vector<Memory> expected;
    // Each preset is expected with id 0, is_data false and filter 1; both lists then drop their
    // ids and are sorted by name, so this comparison ignores row order.
    for (const PresetMemory& p : kPresetMemories)
        expected.push_back(
            {0, std::string(p.category), std::string(p.name), p.frequency, p.mode, false, 1, p.preamp});
    std::vector<Memory> got = memories;
    for (Memory& m : got) m.id = 0;
    const auto by_name = [](const Memory& a, const Memory& b) { return a.name < b.name; };
    std::sort(expected.begin(), expected.end(), by_name);
    std::sort(got.begin(), got.end(), by_name);
    EXPECT_EQ(got, expected);

    // The first row is the lowest frequency of the first category.
    const Memory& first = memories.front();
    EXPECT_EQ(first.name, "CHU Canada (Standard)");
    EXPECT_EQ(first.frequency, 3330000u);
    EXPECT_EQ(first.mode, Mode::Am);
    // Index 20 is the first row of the last category (7 + 5 + 8 = 20), so its lowest frequency.
    const Memory& distress = memories[20];
    EXPECT_EQ(distress.name, "D\xC3\xA9tresse Marine (Fr\xC3\xA9q d'appel mondiale)");
    EXPECT_EQ(distress.frequency, 2182000u);
    EXPECT_EQ(distress.mode, Mode::Usb);
    EXPECT_EQ(distress.preamp, 1);

    EXPECT_EQ(list_memories(), memories);
    // A second start finds the table filled and adds nothing.
    EXPECT_EQ(init_and_load_memories(), memories);
}

TEST_F(MemoriesTable, FiveColumnTableGainsItsColumnsOnceAndKeepsItsRows) {
    // A table with only the first five columns and two rows already in it.
    run("CREATE TABLE memories (id INTEGER PRIMARY KEY AUTOINCREMENT, category TEXT NOT NULL, "
        "name TEXT NOT NULL, frequency INTEGER NOT NULL, mode TEXT NOT NULL);");
    run("INSERT INTO memories (category, name, frequency, mode) VALUES ('Club', 'Relais', 145600000, 'FM'), "
        "('Club', 'Balise', 28200000, 'CW');");

    const std::vector<Memory> memories = init_and_load_memories();
    EXPECT_EQ(memory_columns(), kFullColumns);
    // Balise comes before Relais although its id is larger: the rows are listed by frequency
    // within the category. The added columns read as is_data false, filter 1 and preamp 0.
    const std::vector<Memory> expected = {
        {2, "Club", "Balise", 28200000, Mode::Cw, false, 1, 0},
        {1, "Club", "Relais", 145600000, Mode::Fm, false, 1, 0},
    };
    EXPECT_EQ(memories, expected); // no presets: the table was not empty

    // An unchanged schema_version after the second start shows that no column was added again;
    // migrate_memories_table then reports 0 added columns.
    const std::int64_t schema_version = scalar("PRAGMA schema_version");
    EXPECT_EQ(init_and_load_memories(), expected);
    EXPECT_EQ(scalar("PRAGMA schema_version"), schema_version);
    EXPECT_EQ(migrate_memories_table(db()), 0);
    EXPECT_EQ(memory_columns(), kFullColumns);
}

// The table already has filter with a default of 2, so only is_data and preamp are appended, in
// that order, and the count is 2.
TEST_F(MemoriesTable, MigrationAddsOnlyTheMissingColumns) {
    run("CREATE TABLE memories (id INTEGER PRIMARY KEY AUTOINCREMENT, category TEXT NOT NULL, "
        "name TEXT NOT NULL, frequency INTEGER NOT NULL, mode TEXT NOT NULL, filter INTEGER DEFAULT 2);");
    run("INSERT INTO memories (category, name, frequency, mode) VALUES ('Club', 'Relais', 145600000, 'FM');");
    EXPECT_EQ(migrate_memories_table(db()), 2);
    EXPECT_EQ(memory_columns(), (std::vector<std::string>{"id", "category", "name", "frequency", "mode",
                                                          "filter", "is_data", "preamp"}));
    const auto memories = list_memories();
    ASSERT_EQ(memories.size(), 1u);
    EXPECT_EQ(memories[0].filter, 2); // the existing column and its value are kept
}

// Names must match exactly: a different case, a prefix or an empty name all fail, and so does a
// connection that was never opened.
TEST_F(MemoriesTable, ColumnExistsComparesNamesExactly) {
    init_and_load_memories();
    const Connection connection = db();
    EXPECT_TRUE(column_exists(connection, "frequency"));
    EXPECT_TRUE(column_exists(connection, "preamp"));
    EXPECT_FALSE(column_exists(connection, "Frequency"));
    EXPECT_FALSE(column_exists(connection, "freq"));
    EXPECT_FALSE(column_exists(connection, ""));
    EXPECT_FALSE(column_exists(Connection{}, "frequency"));
}

// Rows written by another tool, into a table without the usual constraints.
struct RowCase {
    const char* values; // id, category, name, frequency, mode, is_data, filter, preamp
    std::optional<Memory> expected;
};

// Columns without types let SQLite store any value type, so each rule of the row reader can be
// exercised.
TEST_F(MemoriesTable, RowsAreReadByTheirRulesAndUnreadableOnesSkipped) {
    run("CREATE TABLE memories (id INTEGER PRIMARY KEY, category, name, frequency, mode, is_data, filter, "
        "preamp);");
    // A mode is matched only in upper case, and an unknown one gives AM; an is_data other than 1
    // reads as false; a filter or preamp that is NULL, negative or above 255 reads as 1 and 0. A
    // frequency that is not a non-negative integer, a NULL or non-text category, name or mode,
    // text that is not UTF-8, or an id beyond 32 bits drops the whole row.
    const std::vector<RowCase> cases = {
        {"1, 'A', 'plain', 7100000, 'LSB', 0, 2, 1",
         Memory{1, "A", "plain", 7100000, Mode::Lsb, false, 2, 1}},
        {"2, 'A', 'lower-case mode', 7110000, 'usb', 1, 1, 0",
         Memory{2, "A", "lower-case mode", 7110000, Mode::Am, true, 1, 0}},
        {"3, 'A', 'unknown mode', 7120000, 'RTTY', 0, 1, 0",
         Memory{3, "A", "unknown mode", 7120000, Mode::Am, false, 1, 0}},
        {"4, 'A', 'empty mode', 7130000, '', 0, 1, 0",
         Memory{4, "A", "empty mode", 7130000, Mode::Am, false, 1, 0}},
        {"5, 'A', 'is_data 2', 7140000, 'CW', 2, 1, 0",
         Memory{5, "A", "is_data 2", 7140000, Mode::Cw, false, 1, 0}},
        {"6, 'A', 'filter 0', 7150000, 'FM', NULL, 0, 2",
         Memory{6, "A", "filter 0", 7150000, Mode::Fm, false, 0, 2}},
        {"7, 'A', 'out of range', 7160000, 'USB', 'yes', 256, 300",
         Memory{7, "A", "out of range", 7160000, Mode::Usb, false, 1, 0}},
        {"8, 'A', 'nulls', 7170000, 'AM', NULL, NULL, NULL",
         Memory{8, "A", "nulls", 7170000, Mode::Am, false, 1, 0}},
        {"9, 'A', 'negative', 7180000, 'AM', -1, -1, -1",
         Memory{9, "A", "negative", 7180000, Mode::Am, false, 1, 0}},
        {"10, 'A', 'top of u64 range', 9223372036854775807, 'AM', 0, 255, 255",
         Memory{10, "A", "top of u64 range", 9223372036854775807u, Mode::Am, false, 255, 255}},
        // Unreadable rows.
        {"11, 'A', 'negative frequency', -5, 'AM', 0, 1, 0", std::nullopt},
        {"12, 'A', 'text frequency', 'abc', 'AM', 0, 1, 0", std::nullopt},
        {"13, 'A', 'real frequency', 7100000.5, 'AM', 0, 1, 0", std::nullopt},
        {"14, 'A', 'null frequency', NULL, 'AM', 0, 1, 0", std::nullopt},
        {"15, NULL, 'null category', 7200000, 'AM', 0, 1, 0", std::nullopt},
        {"16, 'A', NULL, 7210000, 'AM', 0, 1, 0", std::nullopt},
        {"17, 'A', 'null mode', 7220000, NULL, 0, 1, 0", std::nullopt},
        {"18, 'A', 'number mode', 7230000, 1, 0, 1, 0", std::nullopt},
        {"19, 'A', CAST(X'4672E9' AS TEXT), 7240000, 'AM', 0, 1, 0", std::nullopt}, // Latin-1, not UTF-8
        {"20, X'41', 'blob category', 7250000, 'AM', 0, 1, 0", std::nullopt},
        {"3000000000, 'A', 'id beyond 32 bits', 7260000, 'AM', 0, 1, 0", std::nullopt},
    };
    // Every case is inserted, but only the readable ones are expected back, in insertion order,
    // which here is also the order of frequency.
    std::vector<Memory> expected;
    for (const RowCase& c : cases) {
        const std::string insert = std::string("INSERT INTO memories VALUES (") + c.values + ");";
        run(insert.c_str());
        if (c.expected) expected.push_back(*c.expected);
    }

    // Unreadable rows still count: no presets are added.
    EXPECT_EQ(init_and_load_memories(), expected);
    // The unreadable rows are skipped on reading but stay in the table.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM memories"), static_cast<std::int64_t>(cases.size()));
}

TEST_F(MemoriesTable, OnlyUnreadableRowsGiveAnEmptyListWithoutPresets) {
    init_and_load_memories();
    run("DELETE FROM memories;");
    // The only row is unreadable because of its -1 frequency, yet the table is not empty, so no
    // preset is added and the list stays empty.
    run("INSERT INTO memories (category, name, frequency, mode) VALUES ('A', 'bad', -1, 'AM');");
    EXPECT_TRUE(init_and_load_memories().empty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM memories"), 1);
}

TEST_F(MemoriesTable, DeletingEveryMemoryBringsThePresetsBackOnReload) {
    const auto first = init_and_load_memories();
    ASSERT_EQ(first.size(), 23u);
    run("DELETE FROM memories;");
    EXPECT_TRUE(list_memories().empty());
    const auto again = init_and_load_memories();
    // After the table is emptied, the presets come back in the same order with the same fields.
    ASSERT_EQ(again.size(), 23u);
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(std::tie(again[i].category, again[i].name, again[i].frequency),
                  std::tie(first[i].category, first[i].name, first[i].frequency));
        // They are inserted again as new rows, so their ids differ from the first ones.
        EXPECT_NE(again[i].id, first[i].id); // new rows, not a restore
    }
}

} // namespace
} // namespace kestrane
