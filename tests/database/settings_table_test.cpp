/*
 * Tests the settings key/value table, where load_settings reads the table into a SettingsMap and
 * save_settings writes an ordered list of pairs, updating keys that exist and inserting the rest.
 * Each test starts from a database made by init_and_load_memories in a temporary folder. The
 * helpers build numbered pairs and run raw SQL on a second connection to add triggers, drop the
 * table or insert odd rows. Together the cases show that a save either lands whole or not at all,
 * and that the loader drops rows it cannot read as text.
 */
#include "database/database.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kestrane {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

class SettingsTable : public test_support::InTempFolder {
  protected:
    // The settings table is created here along with the memories; the memory count is not checked
    // in these tests.
    void SetUp() override { init_and_load_memories(); }
    static void run(const char* sql) {
        const auto error = open_database().execute(sql);
        // A fatal assertion inside a helper only returns from the helper, so the calling test
        // keeps running and later checks still report.
        ASSERT_FALSE(error) << sql << ": " << *error;
    }
    // For example, numbered(3, "-old") gives key1→v1-old, key2→v2-old and key3→v3-old.
    static Pairs numbered(int count, const std::string& suffix) {
        Pairs pairs;
        for (int i = 1; i <= count; ++i)
            pairs.emplace_back("key" + std::to_string(i), "v" + std::to_string(i) + suffix);
        return pairs;
    }
    static SettingsMap as_map(const Pairs& pairs) { return SettingsMap(pairs.begin(), pairs.end()); }
};

TEST_F(SettingsTable, FreshDatabaseHasNoSettings) {
    EXPECT_TRUE(load_settings().empty());
}

TEST_F(SettingsTable, SaveInsertsThenUpdatesAndKeepsOtherKeys) {
    // The empty string is a real value and must come back as "", not vanish.
    ASSERT_EQ(save_settings({{"port_name", "/dev/ttyUSB0"}, {"af_gain", "60"}, {"empty", ""}}), std::nullopt);
    // af_gain goes through the update path and mode through the insert path, while port_name and
    // empty are left as they were.
    ASSERT_EQ(save_settings({{"af_gain", "45"}, {"mode", "CW"}}), std::nullopt);
    const SettingsMap expected = {
        {"port_name", "/dev/ttyUSB0"}, {"af_gain", "45"}, {"empty", ""}, {"mode", "CW"}};
    EXPECT_EQ(load_settings(), expected);
}

TEST_F(SettingsTable, PairsAreWrittenInTheGivenOrder) {
    // 43 keys are enough that a sorted save would differ from the given order, since key10 sorts
    // before key2 as a string.
    const Pairs pairs = numbered(43, "");
    ASSERT_EQ(save_settings(pairs), std::nullopt);
    const Connection db = open_database();
    // Every row is a fresh insert, so rowid order is the order in which the pairs were written.
    Statement rows = db.prepare("SELECT key, value FROM settings ORDER BY rowid");
    Pairs stored;
    while (rows.step() == SQLITE_ROW) stored.emplace_back(*rows.column_text(0), *rows.column_text(1));
    EXPECT_EQ(stored, pairs);
}

TEST_F(SettingsTable, EmptySaveSucceedsAndChangesNothing) {
    ASSERT_EQ(save_settings({{"a", "1"}}), std::nullopt);
    // An empty list is a success with nothing written, not an error.
    EXPECT_EQ(save_settings({}), std::nullopt);
    EXPECT_EQ(load_settings(), (SettingsMap{{"a", "1"}}));
}

TEST_F(SettingsTable, SaveThatFailsPartWayLeavesThePreviousTableWhole) {
    const Pairs before = numbered(43, "-old");
    ASSERT_EQ(save_settings(before), std::nullopt);
    // Another program's constraint refuses one value in the middle of the save.
    run("CREATE TRIGGER refuse_update BEFORE UPDATE ON settings WHEN NEW.key = 'key20' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");

    // All 43 keys already exist, so each one is updated and key20 aborts partway through. Loading
    // still gives the old map, which shows that key1 to key19 were rolled back too.
    Pairs after = numbered(43, "-new");
    after.emplace_back("brand_new", "x");
    const auto error = save_settings(after);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("refused"), std::string::npos) << *error;
    EXPECT_EQ(load_settings(), as_map(before));

    // The failure on a key not yet stored (the insert path) is rolled back the same way.
    run("DROP TRIGGER refuse_update;");
    // Updates now pass and only the last pair, the one new key, fails on insert.
    run("CREATE TRIGGER refuse_insert BEFORE INSERT ON settings WHEN NEW.key = 'brand_new' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_TRUE(save_settings(after));
    EXPECT_EQ(load_settings(), as_map(before));

    // Nothing was left locked: the next save goes through.
    run("DROP TRIGGER refuse_insert;");
    // The same save now succeeds, so neither failed save left a transaction open.
    EXPECT_EQ(save_settings(after), std::nullopt);
    EXPECT_EQ(load_settings(), as_map(after));
}

TEST_F(SettingsTable, AnEmptyViewIsBoundAsTheEmptyTextNotNull) {
    const Connection db = open_database();
    Statement insert = db.prepare("INSERT INTO settings (key, value) VALUES (?1, ?2)");
    ASSERT_TRUE(insert.bind_text(1, "blank"));
    // An empty string_view is bound as '' even though its pointer is null; a NULL here would break
    // the NOT NULL column and make step fail.
    ASSERT_TRUE(insert.bind_text(2, std::string_view{}));        // data() is null here
    EXPECT_EQ(insert.step(), SQLITE_DONE) << db.error_message(); // value is NOT NULL
    EXPECT_EQ(load_settings(), (SettingsMap{{"blank", ""}}));
}

TEST_F(SettingsTable, RowsThatAreNotTextAreSkipped) {
    // Only good and number load. The blob value and the blob key are dropped, and so is the latin1
    // row even though its value is stored as text.
    run("INSERT INTO settings VALUES ('good', 'yes'), ('number', 5), ('blob', X'00FF'), (X'6B', 'blob key'), "
        "('latin1', CAST(X'E9' AS TEXT));");
    // A number in a TEXT column is stored as its text.
    EXPECT_EQ(load_settings(), (SettingsMap{{"good", "yes"}, {"number", "5"}}));
}

TEST_F(SettingsTable, MissingSettingsTableGivesAnEmptyMapAndAFailedSave) {
    // With no table, loading gives an empty map instead of an error, while saving does report an
    // error.
    run("DROP TABLE settings;");
    EXPECT_TRUE(load_settings().empty());
    EXPECT_TRUE(save_settings({{"a", "1"}}));
}

} // namespace
} // namespace kestrane
