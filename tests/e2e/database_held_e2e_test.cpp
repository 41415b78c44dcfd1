// memories.db held by another program (the sqlite3 shell keeping a write
// transaction open, or locking everyone out) at start, at a memory write and at
// the exit save. A write lock does not hold up the start; an exclusive one is
// waited for a few seconds, the window saying so, then the start goes on with the
// defaults and never writes them over the stored settings; so does a start on a
// folder or a foreign file. A write from the window says in French at once that
// the database is busy and keeps what was typed; the exit save waits for the lock
// to go (up to the busy timeout) and then saves, or says what was not saved.
#include "database/connection.h"
#include "database/csv_backup.h"
#include "database/database.h"
#include "gui/app/memory_form.h"
#include "gui/app/settings.h"
#include "gui/app/settings_save.h"
#include "gui/app/startup.h"
#include "helpers/distinct_state.h"
#include "helpers/sqlite_shell_lock.h"
#include "helpers/temp_folder.h"
#include "support/error_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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

// What the exit save wrote on standard error.
std::string exit_said(AppState& app) {
    std::FILE* errors = std::tmpfile();
    shut_down(app, 2s, errors);
    std::string said(static_cast<std::size_t>(std::ftell(errors)), '\0');
    std::rewind(errors);
    said.resize(std::fread(said.data(), 1, said.size(), errors));
    std::fclose(errors);
    return said;
}

// The run on defaults changes a setting and lets its save fall due: nothing is written.
void change_and_let_the_save_fall_due(AppState& app) {
    app.radio.af_gain = 3;
    const auto now = Clock::now();
    watch_settings(app, now);
    EXPECT_FALSE(save_settings_when_due(app, now + 1h));
}

TEST_F(DatabaseHeld, AnExclusiveLockIsWaitedForBrieflyThenTheStoredSettingsAreLeftAlone) {
    const SettingsMap stored = load_settings();
    SqliteShellLock lock(kDatabaseFile, ShellHold::Exclusive);
    ASSERT_TRUE(lock.held());
    std::vector<std::string> shown;
    const auto began = Clock::now();
    const DatabaseCheck check = wait_for_database(1s, [&](const std::string& text) {
        shown.push_back(text);
        std::this_thread::sleep_for(20ms); // the window's pause between two looks
        return true;
    });
    const auto waited = Clock::now() - began;
    EXPECT_EQ(check.access, DatabaseAccess::Held);
    EXPECT_GE(waited, 1s);
    EXPECT_LT(waited, 1s + std::chrono::milliseconds(kBusyTimeoutMs)) << "a look waited for the lock";
    ASSERT_FALSE(shown.empty());
    for (const std::string& text : shown) EXPECT_EQ(text, kDatabaseHeldWaitText);

    AppState app;
    const auto start = Clock::now();
    start_up(app, check);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kBusyTimeoutMs)) << "the start waited";
    EXPECT_TRUE(app.settings_store.stored_unread);
    EXPECT_EQ(app.status_line, settings_unread_text("memories.db est verrouillé par un autre programme"));
    EXPECT_EQ(app.radio.af_gain, AppState{}.radio.af_gain);
    change_and_let_the_save_fall_due(app);
    lock.release();
    // Gone by the exit: still not written, the stored ones were never read.
    EXPECT_EQ(exit_said(app), std::string(kSettingsKeptUnread) + "\n");
    EXPECT_EQ(load_settings(), stored);
}

TEST_F(DatabaseHeld, ALockThatGoesDuringTheWaitLetsTheStartReadEverything) {
    const SettingsMap stored = load_settings();
    SqliteShellLock lock(kDatabaseFile, ShellHold::Exclusive);
    ASSERT_TRUE(lock.held());
    int looks = 0;
    const DatabaseCheck check = wait_for_database(60s, [&](const std::string&) {
        if (++looks == 3) lock.release();
        return true;
    });
    EXPECT_EQ(check.access, DatabaseAccess::Usable);
    AppState app;
    start_up(app, check);
    EXPECT_FALSE(app.settings_store.stored_unread);
    EXPECT_EQ(app.status_line, kDatabaseReadyText);
    EXPECT_EQ(settings_pairs(app), read_back(stored));
}

TEST_F(DatabaseHeld, TheWindowClosedDuringTheWaitEndsIt) {
    SqliteShellLock lock(kDatabaseFile, ShellHold::Exclusive);
    ASSERT_TRUE(lock.held());
    int looks = 0;
    const auto check = wait_for_database(60s, [&](const std::string&) { return ++looks < 2; });
    EXPECT_EQ(check.access, DatabaseAccess::Held);
    EXPECT_EQ(looks, 2);
}

// A folder or a file of another program where memories.db should be: no wait, the
// reason in the status line, nothing written, the file as it was.
TEST(DatabaseUnusable, AFolderOrAForeignFileStartsOnDefaultsAndIsLeftAsItWas) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    };
    const std::string foreign =
        "PK\x03\x04 not a database, a spreadsheet of someone's" + std::string(4096, 'x');
    const Case cases[] = {
        {"a folder", [] { fs::create_directory(kDatabaseFile); }, "memories.db est un dossier"},
        {"a foreign file", [&] { write_file(kDatabaseFile, foreign); },
         "memories.db n'est pas une base de données SQLite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        c.make();
        const auto began = Clock::now();
        const DatabaseCheck check = wait_for_database(60s, [](const std::string&) { return true; });
        EXPECT_EQ(check.access, DatabaseAccess::Unusable);
        AppState app;
        start_up(app, check);
        EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(kBusyTimeoutMs));
        EXPECT_TRUE(app.settings_store.stored_unread);
        EXPECT_EQ(app.status_line, settings_unread_text(c.reason));
        change_and_let_the_save_fall_due(app);
        EXPECT_EQ(exit_said(app), std::string(kSettingsKeptUnread) + "\n");
        if (fs::is_regular_file(kDatabaseFile))
            EXPECT_EQ(read_file(kDatabaseFile), foreign);
        else
            EXPECT_TRUE(fs::is_directory(kDatabaseFile));
    }
}

// A change while the database is held: written once the lock has gone, the status
// line saying meanwhile that it was not.
TEST_F(DatabaseHeld, AChangeWhileHeldIsKeptForLaterAndSaidInTheStatusLine) {
    AppState app;
    start_up(app);
    ASSERT_EQ(save_all_settings(app), std::nullopt);
    const Clock::time_point now = Clock::now();
    app.radio.rf_power = 10;
    watch_settings(app, now);
    {
        SqliteShellLock lock(kDatabaseFile);
        ASSERT_TRUE(lock.held());
        const auto began = Clock::now();
        EXPECT_TRUE(save_settings_when_due(app, now + kSettingsQuiet));
        EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(kBusyTimeoutMs)) << "the window waited";
        EXPECT_TRUE(app.status_line.starts_with(kSettingsSaveFailed)) << app.status_line;
        EXPECT_NE(app.status_line.find(kDatabaseHeldText), std::string::npos) << app.status_line;
        EXPECT_EQ(load_settings().at("rf_power"), "128") << "as stored before";
    }
    EXPECT_FALSE(save_settings_when_due(app, now + kSettingsQuiet + 1s)) << "tried again at once";
    EXPECT_TRUE(save_settings_when_due(app, now + kSettingsQuiet + kSettingsRetry));
    EXPECT_EQ(app.status_line, kDatabaseReadyText);
    EXPECT_EQ(load_settings().at("rf_power"), "10");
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
