// The database file damaged, locked or impossible to create: every operation gives
// its empty result or an error value, and the file is left as it was.
#include "database/database.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace kestrane {
namespace {

using test_support::InTempFolder;
using test_support::read_file;
using test_support::write_file;

TEST_F(InTempFolder, FileOfRandomBytesGivesEmptyResultsAndIsLeftUntouched) {
    std::mt19937 generator(7300);
    std::string bytes(16384, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    bytes[0] = 'X'; // not the database header by chance
    write_file("memories.db", bytes);

    EXPECT_TRUE(init_and_load_memories().empty());
    EXPECT_TRUE(list_memories().empty());
    EXPECT_TRUE(load_settings().empty());
    const auto error = save_settings({{"af_gain", "60"}});
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->empty());

    EXPECT_EQ(read_file("memories.db"), bytes);
}

TEST_F(InTempFolder, WriteWaitsForTheBusyTimeoutThenFails) {
    ASSERT_EQ(init_and_load_memories().size(), 23u);
    ASSERT_EQ(save_settings({{"af_gain", "60"}}), std::nullopt);

    // Another connection (the schedule import, say) holds the write lock.
    const Connection holder = open_database();
    ASSERT_TRUE(holder);
    ASSERT_EQ(holder.execute("BEGIN IMMEDIATE; INSERT INTO settings VALUES ('held', '1');"), std::nullopt);

    // The write-ahead log lets readers through meanwhile.
    EXPECT_EQ(list_memories().size(), 23u);
    EXPECT_EQ(load_settings(), (SettingsMap{{"af_gain", "60"}}));

    const auto start = std::chrono::steady_clock::now();
    const auto error = save_settings({{"af_gain", "45"}});
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(error);
    EXPECT_GE(waited, std::chrono::milliseconds(4500));
    EXPECT_LT(waited, std::chrono::seconds(60));

    ASSERT_EQ(holder.execute("COMMIT;"), std::nullopt);
    EXPECT_EQ(load_settings(), (SettingsMap{{"af_gain", "60"}, {"held", "1"}}));
    EXPECT_EQ(save_settings({{"af_gain", "45"}}), std::nullopt);
    EXPECT_EQ(load_settings().at("af_gain"), "45");
}

TEST_F(InTempFolder, DatabaseUsesTheWriteAheadLog) {
    init_and_load_memories();
    const Connection db = open_database();
    Statement mode = db.prepare("PRAGMA journal_mode");
    ASSERT_EQ(mode.step(), SQLITE_ROW);
    EXPECT_EQ(mode.column_text(0), "wal");
}

} // namespace
} // namespace kestrane
