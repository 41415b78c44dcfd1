// The settings written while the program runs: when a write is due as a function of
// the change times alone, and the watch and the write against a real memories.db.
#include "database/database.h"
#include "gui/app/settings.h"
#include "gui/app/settings_save.h"
#include "gui/app/startup.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::InTempFolder;

const Clock::time_point t0{std::chrono::hours(1)};

// Steps the clock by 10 ms from `from` to `to`, with changes at the given times,
// writing whenever due (each write succeeds); returns the write times.
std::vector<Clock::duration> writes_between(Clock::duration from, Clock::duration to,
                                            const std::vector<Clock::duration>& changes, bool fail = false) {
    SettingsTimer timer;
    std::vector<Clock::duration> written;
    std::size_t next = 0;
    for (Clock::duration t = from; t <= to; t += 10ms) {
        while (next < changes.size() && changes[next] <= t) note_settings_change(timer, t0 + changes[next++]);
        const auto due = settings_write_due(timer);
        if (due && t0 + t >= *due) {
            note_settings_write(timer, t0 + t, !fail);
            written.push_back(t);
        }
    }
    return written;
}

TEST(SettingsSchedule, WrittenTwoSecondsAfterTheLastChangeAndNeverOftenerThanOnceASecond) {
    // Nothing changed: nothing written, ever.
    EXPECT_EQ(settings_write_due(SettingsTimer{}), std::nullopt);
    EXPECT_TRUE(writes_between(0s, 60s, {}).empty());

    // A change at t and another at t + 1.5 s: one write, at t + 3.5 s.
    EXPECT_EQ(writes_between(0s, 20s, {0s, 1500ms}), (std::vector<Clock::duration>{3500ms}));
    // One change: one write, 2 s later, and none after it.
    EXPECT_EQ(writes_between(0s, 20s, {4s}), (std::vector<Clock::duration>{6s}));

    // A change every 100 ms for 20 s (a knob turned on and on): written all the
    // same, never twice within a second, and nothing left unwritten when it stops.
    std::vector<Clock::duration> knob;
    for (auto t = 0ms; t < 20s; t += 100ms) knob.push_back(t);
    const auto written = writes_between(0s, 40s, knob);
    ASSERT_GE(written.size(), 2u);
    for (std::size_t i = 1; i < written.size(); ++i) EXPECT_GE(written[i] - written[i - 1], kSettingsSpacing);
    EXPECT_LE(written.front(), kSettingsLongest);
    EXPECT_GT(written.back(), knob.back());
    EXPECT_LE(written.back(), knob.back() + kSettingsQuiet);

    // Two changes a second apart after a write: the second write still waits its second.
    SettingsTimer timer;
    note_settings_change(timer, t0);
    note_settings_write(timer, t0 + 2s, true);
    EXPECT_EQ(settings_write_due(timer), std::nullopt);
    note_settings_change(timer, t0 + 2100ms);
    EXPECT_EQ(settings_write_due(timer), t0 + 4100ms);
}

TEST(SettingsSchedule, AFailedWriteKeepsTheChangeAndTriesAgainLater) {
    const auto tries = writes_between(0s, 30s, {0s}, true);
    ASSERT_GE(tries.size(), 2u);
    EXPECT_EQ(tries.front(), kSettingsQuiet);
    for (std::size_t i = 1; i < tries.size(); ++i) EXPECT_EQ(tries[i] - tries[i - 1], kSettingsRetry);
    SettingsTimer timer;
    note_settings_change(timer, t0);
    note_settings_write(timer, t0 + 2s, false);
    EXPECT_EQ(settings_write_due(timer), t0 + 2s + kSettingsRetry);
}

class SettingsWhileRunning : public InTempFolder {
  protected:
    void SetUp() override {
        start_up(app);
        ASSERT_FALSE(app.settings_store.stored_unread);
    }
    AppState app;
};

TEST_F(SettingsWhileRunning, AChangeIsWrittenWhenDueAndOnlyThen) {
    const Clock::time_point now = Clock::now();
    // Looking without a change: nothing due, nothing written.
    watch_settings(app, now);
    EXPECT_FALSE(save_settings_when_due(app, now + 1h));
    EXPECT_TRUE(load_settings().empty());

    app.radio.af_gain = 77;
    watch_settings(app, now);
    save_settings_when_due(app, now + 1s);
    EXPECT_TRUE(load_settings().empty()) << "written before it was due";
    save_settings_when_due(app, now + kSettingsQuiet);
    const SettingsMap stored = load_settings();
    EXPECT_EQ(stored.size(), kSettingCount) << "the whole table, as the exit save writes it";
    EXPECT_EQ(stored.at("af_gain"), "77");

    // Changed and changed back before it was due: nothing to write.
    app.radio.af_gain = 12;
    watch_settings(app, now + 3s);
    app.radio.af_gain = 77;
    watch_settings(app, now + 3500ms);
    EXPECT_EQ(settings_write_due(app.settings_store.timer), std::nullopt);
}

} // namespace
} // namespace kestrane
