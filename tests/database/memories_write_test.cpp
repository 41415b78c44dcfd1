// The single-row writers against a real memories.db in a temporary folder.
#include "database/database.h"
#include "database/memories_write.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <string>

namespace kestrane {
namespace {

// Each test runs on a new memories.db in its own temporary folder, and SetUp requires the first
// load to list 23 memories; the count checks below are built on that number.
class MemoriesWrite : public test_support::InTempFolder {
  protected:
    void SetUp() override { ASSERT_EQ(init_and_load_memories().size(), 23u); }

    // Linear scan of list_memories with an exact name match, so leading and trailing spaces count.
    // Returns the first match, or nullopt when no listed row has that name.
    static std::optional<Memory> find(const std::string& name) {
        for (const Memory& m : list_memories())
            if (m.name == name) return m;
        return std::nullopt;
    }
    // The stored values as SQL sees them, each with its storage type.
    static std::string raw_row(std::int32_t id) {
        // A separate connection reads the stored row directly instead of going through the Memory
        // the listing builds.
        const Connection db = open_database();
        // The typeof() after frequency, mode and is_data catches a value stored with the wrong
        // storage class, not only a wrong value. For example:
        // "Essais|Balise|14074000:integer|CW:text|0:integer|2|1".
        Statement row =
            db.prepare("SELECT category || '|' || name || '|' || frequency || ':' || typeof(frequency) "
                       "|| '|' || mode || ':' || typeof(mode) || '|' || is_data || ':' || "
                       "typeof(is_data) || '|' || filter || '|' || preamp FROM memories WHERE id = ?1");
        row.bind_int64(1, id);
        // Neither fallback text can equal an expected row, so a missing row fails the comparison
        // instead of crashing.
        if (row.step() != SQLITE_ROW) return "(no row)";
        return row.column_text(0).value_or("(unreadable)");
    }
};

TEST_F(MemoriesWrite, InsertedValuesAreStoredWithTheirEncodingsAndListed) {
    struct Case {
        const char* name;
        Mode mode;
        bool is_data;
        const char* stored;
    };
    // Modes are stored as their text names and is_data as the integer 0 or 1. The first name keeps
    // its surrounding spaces, which shows the name is stored untrimmed.
    const Case cases[] = {
        {"  FT8 20m  ", Mode::Usb, true, "Essais|  FT8 20m  |14074000:integer|USB:text|1:integer|2|1"},
        {"Balise", Mode::Cw, false, "Essais|Balise|14074000:integer|CW:text|0:integer|2|1"},
        {"Locale", Mode::Lsb, false, "Essais|Locale|14074000:integer|LSB:text|0:integer|2|1"},
        {"Diffusion", Mode::Am, true, "Essais|Diffusion|14074000:integer|AM:text|1:integer|2|1"},
        {"Relais", Mode::Fm, false, "Essais|Relais|14074000:integer|FM:text|0:integer|2|1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // nullopt means success; a writer that fails returns its error text.
        EXPECT_EQ(insert_memory("Essais", c.name, 14074000, c.mode, c.is_data, 2, 1), std::nullopt);
        const auto memory = find(c.name);
        ASSERT_TRUE(memory);
        EXPECT_EQ(raw_row(memory->id), c.stored);
        EXPECT_EQ(memory->mode, c.mode);
        EXPECT_EQ(memory->is_data, c.is_data);
    }
    // 23 seeded rows plus the 5 cases gives 28.
    EXPECT_EQ(list_memories().size(), 23u + std::size(cases));
}

TEST_F(MemoriesWrite, UpdateAndDeleteTouchOnlyTheirRowAndAMissingIdIsNoError) {
    ASSERT_EQ(insert_memory("Essais", "Avant", 7074000, Mode::Lsb, false, 1, 0), std::nullopt);
    const auto before = find("Avant");
    ASSERT_TRUE(before);
    // The count without the row just inserted.
    const auto others = list_memories().size() - 1;

    // Every field changes, and the category now holds an emoji, so multibyte UTF-8 text must
    // round-trip.
    EXPECT_EQ(update_memory(before->id, "🔴 Nouvelle", "Après", 3573000, Mode::Usb, true, 3, 2), std::nullopt);
    EXPECT_FALSE(find("Avant"));
    const auto after = find("Après");
    ASSERT_TRUE(after);
    // The id stays the same; only the values change.
    EXPECT_EQ(*after, (Memory{before->id, "🔴 Nouvelle", "Après", 3573000, Mode::Usb, true, 3, 2}));
    EXPECT_EQ(list_memories().size(), others + 1);

    const auto all = list_memories();
    // Updating an id that does not exist returns kMemoryGone, while deleting one is a success.
    // Neither call changes the listing.
    EXPECT_EQ(update_memory(999999, "X", "Y", 1, Mode::Am, false, 1, 0), kMemoryGone);
    EXPECT_EQ(delete_memory(999999), std::nullopt);
    EXPECT_EQ(list_memories(), all);

    EXPECT_EQ(delete_memory(after->id), std::nullopt);
    EXPECT_FALSE(find("Après"));
    EXPECT_EQ(list_memories().size(), others);
}

TEST_F(MemoriesWrite, FrequencyBeyondTheStorableRangeIsKeptAsTheLargestAndStaysVisible) {
    // A wrapped negative integer would be unreadable: saved, yet never listed.
    ASSERT_EQ(insert_memory("Essais", "Trop haut", std::numeric_limits<std::uint64_t>::max(), Mode::Am, false,
                            1, 0),
              std::nullopt);
    const auto memory = find("Trop haut");
    ASSERT_TRUE(memory);
    // The largest signed 64-bit value, 9223372036854775807, is the largest integer SQLite can
    // store.
    EXPECT_EQ(memory->frequency, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
}

TEST_F(MemoriesWrite, WriteToADatabaseLockedPastTheBusyTimeoutFailsAndWritesNothing) {
    // Another connection holds the write lock, as the schedule import does.
    sqlite3* holder = nullptr;
    // A raw handle outside the Connection wrapper; BEGIN IMMEDIATE takes the write lock at once,
    // so the insert has to wait out its busy timeout and then fail.
    ASSERT_EQ(sqlite3_open("memories.db", &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const auto error = insert_memory("Essais", "Bloquée", 7074000, Mode::Lsb, false, 1, 0);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("locked"), std::string::npos) << *error;

    // Once the rollback releases the lock, the failed insert has left no row behind and the same
    // insert now succeeds.
    ASSERT_EQ(sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    EXPECT_FALSE(find("Bloquée"));
    EXPECT_EQ(insert_memory("Essais", "Bloquée", 7074000, Mode::Lsb, false, 1, 0), std::nullopt);
    EXPECT_TRUE(find("Bloquée"));
}

TEST_F(MemoriesWrite, FileThatIsNotADatabaseGivesAnErrorForEveryWriter) {
    // The -wal and -shm files are removed as well, so nothing of the former database remains
    // beside the junk file.
    for (const char* name : {"memories.db", "memories.db-wal", "memories.db-shm"})
        std::filesystem::remove(name);
    test_support::write_file("memories.db", std::string(4096, 'x'));
    // Every writer returns an error here instead of nullopt.
    EXPECT_TRUE(insert_memory("Essais", "Rien", 1, Mode::Am, false, 1, 0));
    EXPECT_TRUE(update_memory(1, "Essais", "Rien", 1, Mode::Am, false, 1, 0));
    EXPECT_TRUE(delete_memory(1));
    // The file's bytes are unchanged, so no writer overwrote or reinitialised it.
    EXPECT_EQ(test_support::read_file("memories.db"), std::string(4096, 'x'));
}

} // namespace
} // namespace kestrane
