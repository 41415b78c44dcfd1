// memories.db held by another program (the sqlite3 shell keeping a write
// transaction open) at start, at a memory write and at the exit save. The start
// does not wait for it; a write from the window says in French at once that the
// database is busy and keeps what was typed; the exit save waits for the lock to
// go (up to the busy timeout) and then saves, or says what was not saved.
#include "database/connection.h"
#include "database/csv_backup.h"
#include "database/database.h"
#include "gui/app/memory_form.h"
#include "gui/app/settings.h"
#include "gui/app/startup.h"
#include "helpers/distinct_state.h"
#include "helpers/sqlite_shell_lock.h"
#include "helpers/temp_folder.h"
#include "support/error_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace kestrane {
namespace {

using namespace test_support;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

std::vector<std::pair<std::string, std::string>> read_back(const SettingsMap& stored) {
    AppState app;
    parse_settings(app, stored);
    return settings_pairs(app);
}

class DatabaseHeld : public InTempFolder {
  protected:
    void SetUp() override {
        (void)init_and_load_memories();
        ASSERT_EQ(save_all_settings(distinct_state()), std::nullopt);
    }
    // Lets the shell go after `after`, as the other program ends its transaction.
    std::thread release_after(SqliteShellLock& lock, std::chrono::milliseconds after) {
        return std::thread([&lock, after] {
            std::this_thread::sleep_for(after);
            lock.release();
        });
    }
};

TEST_F(DatabaseHeld, TheStartReadsEverythingWithoutWaiting) {
    const auto memories = init_and_load_memories();
    SqliteShellLock lock(kDatabaseFile);
    ASSERT_TRUE(lock.held());
    AppState app;
    const auto began = Clock::now();
    start_up(app);
    const auto took = Clock::now() - began;
    EXPECT_LT(took, std::chrono::milliseconds(kBusyTimeoutMs)) << "the start waited for the lock";
    EXPECT_EQ(app.memories, memories);
    EXPECT_EQ(settings_pairs(app), read_back(load_settings()));
}

struct HeldCase {
    const char* name;
    std::chrono::milliseconds held; // 0: past the busy timeout
};
constexpr HeldCase kHeld[] = {{"released after a second", 1000ms}, {"kept", 0ms}};

// The window does not wait the long busy timeout for a click: the write is refused
// while the other program still holds the lock, the entry stays in the form, and the
// same click saves it once the lock has gone. A CSV import is refused the same way.
TEST_F(DatabaseHeld, AWriteFromTheWindowIsRefusedAtOnceAndTheSameClickSavesOnceTheLockGoes) {
    const auto before = list_memories();
    AppState app;
    app.memory_form.category = "Drill";
    app.memory_form.name = "held";
    app.memory_form.frequency_text = "7.074";
    SqliteShellLock lock(kDatabaseFile);
    ASSERT_TRUE(lock.held());
    const auto began = Clock::now();
    submit_memory_form(app);
    const auto took = Clock::now() - began;
    EXPECT_LT(took, std::chrono::milliseconds(kBusyTimeoutMs)) << "the window waited for the lock";
    EXPECT_NE(app.memory_form.error.find(kDatabaseHeldText), std::string::npos) << app.memory_form.error;
    EXPECT_EQ(app.memory_form.name, "held");
    EXPECT_EQ(app.memory_form.frequency_text, "7.074");

    const fs::path backup = "memories-backup.csv";
    ASSERT_EQ(export_memories_csv(backup), std::nullopt); // reading is not held up
    const auto import_error = import_memories_csv(backup);
    ASSERT_TRUE(import_error);
    EXPECT_NE(import_error->find(kDatabaseHeldText), std::string::npos) << *import_error;
    lock.release();
    EXPECT_EQ(list_memories(), before);

    submit_memory_form(app);
    EXPECT_EQ(app.memory_form.error, "");
    EXPECT_EQ(list_memories().size(), before.size() + 1);
}

TEST_F(DatabaseHeld, TheExitSaveSavesOnceTheLockGoesOrSaysWhatWasNotSaved) {
    for (const HeldCase& c : kHeld) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(save_all_settings(distinct_state()), std::nullopt);
        const SettingsMap previous = load_settings();
        AppState app;
        parse_settings(app, {}); // the defaults, to be saved over the stored values
        const auto saved = settings_pairs(app);
        SqliteShellLock lock(kDatabaseFile);
        ASSERT_TRUE(lock.held());
        std::thread releaser;
        if (c.held.count()) releaser = release_after(lock, c.held);
        std::FILE* errors = std::tmpfile();
        shut_down(app, 2s, errors);
        if (releaser.joinable()) releaser.join();
        lock.release();
        std::string said(static_cast<std::size_t>(std::ftell(errors)), '\0');
        std::rewind(errors);
        said.resize(std::fread(said.data(), 1, said.size(), errors));
        std::fclose(errors);
        if (c.held.count()) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(read_back(load_settings()), saved);
        } else {
            EXPECT_NE(said.find(kSettingsNotSaved), std::string::npos) << said;
            EXPECT_NE(said.find(kDatabaseHeldText), std::string::npos) << said;
            EXPECT_EQ(load_settings(), previous);
        }
    }
}

} // namespace
} // namespace kestrane
