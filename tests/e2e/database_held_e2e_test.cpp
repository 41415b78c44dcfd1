// memories.db held by another program (the sqlite3 shell keeping a write
// transaction open) at start, at a memory write and at the exit save. The start
// does not wait for it; a write waits for the lock to go (up to the busy
// timeout) and then saves, or says in French that the database is busy; the exit
// save says what was not saved.
#include "database/connection.h"
#include "database/database.h"
#include "gui/app/memory_form.h"
#include "gui/app/settings.h"
#include "gui/app/startup.h"
#include "helpers/distinct_state.h"
#include "support/error_text.h"
#include "helpers/sqlite_shell_lock.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kestrane {
namespace {

using namespace test_support;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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

TEST_F(DatabaseHeld, AMemoryWriteSavesOnceTheLockGoesOrSaysTheDatabaseIsBusy) {
    for (const HeldCase& c : kHeld) {
        SCOPED_TRACE(c.name);
        const auto before = list_memories();
        AppState app;
        app.memory_form.category = "Drill";
        app.memory_form.name = c.name;
        app.memory_form.frequency_text = "7.074";
        SqliteShellLock lock(kDatabaseFile);
        ASSERT_TRUE(lock.held());
        std::thread releaser;
        if (c.held.count()) releaser = release_after(lock, c.held);
        submit_memory_form(app);
        if (releaser.joinable()) releaser.join();
        lock.release();
        if (c.held.count()) {
            EXPECT_EQ(app.memory_form.error, "");
            EXPECT_EQ(list_memories().size(), before.size() + 1);
        } else {
            EXPECT_NE(app.memory_form.error.find(kDatabaseHeldText), std::string::npos)
                << app.memory_form.error;
            EXPECT_EQ(list_memories(), before);
        }
    }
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
