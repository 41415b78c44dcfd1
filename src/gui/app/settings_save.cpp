/*
 * Writes changed settings a little after they change, without writing on every frame.
 * watch_settings compares the current key/value pairs with the last ones seen and starts or clears
 * a SettingsTimer. save_settings_when_due asks settings_write_due for a time and, once it has
 * passed, writes the seen pairs and records the outcome on the timer. It also updates the status
 * line on failure or recovery.
 */
#include "settings_save.h"

#include "database/database.h"
#include "settings.h"

#include <algorithm>

namespace kestrane {

void note_settings_change(SettingsTimer& timer, Clock::time_point now) {
    // Kept from the first unwritten change, so a steady stream of changes still reaches
    // kSettingsLongest.
    if (!timer.first_change) timer.first_change = now;
    timer.last_change = now;
}

void forget_settings_change(SettingsTimer& timer) {
    timer.first_change.reset();
    timer.last_change.reset();
}

std::optional<Clock::time_point> settings_write_due(const SettingsTimer& timer) {
    if (!timer.first_change || !timer.last_change) return std::nullopt;
    // Example: first change at 0 s, last at 1 s gives min(3, 5) = 3 s; after a successful write at
    // 2.5 s, the max below moves it to 3.5 s.
    Clock::time_point due =
        std::min(*timer.last_change + kSettingsQuiet, *timer.first_change + kSettingsLongest);
    if (timer.last_write)
        due =
            std::max(due, *timer.last_write + (timer.last_write_failed ? kSettingsRetry : kSettingsSpacing));
    return due;
}

void note_settings_write(SettingsTimer& timer, Clock::time_point now, bool written) {
    timer.last_write = now;
    timer.last_write_failed = !written;
    if (written) forget_settings_change(timer);
}

void watch_settings(AppState& app, Clock::time_point now) {
    SettingsStore& store = app.settings_store;
    // Nothing will be written: nothing to time either.
    if (store.stored_unread) return;
    SettingPairs pairs = settings_pairs(app);
    // The pairs are rebuilt on each call, but the timer is touched only when they differ from the
    // last ones seen.
    if (pairs == store.seen) return;
    store.seen = std::move(pairs);
    if (store.seen == store.written)
        forget_settings_change(store.timer);
    else
        note_settings_change(store.timer, now);
}

bool save_settings_when_due(AppState& app, Clock::time_point now) {
    SettingsStore& store = app.settings_store;
    if (store.stored_unread) return false;
    const auto due = settings_write_due(store.timer);
    if (!due || now < *due) return false;
    const auto error = save_settings(store.seen, LockWait::Brief);
    note_settings_write(store.timer, now, !error);
    // Kept to compare against at the end, so the return value reports only a real change of text.
    const std::string shown = app.status_line;
    if (error) {
        store.failure = kSettingsSaveFailed + *error + kSettingsSaveRetried;
        app.status_line = store.failure;
    } else {
        store.written = store.seen;
        // The failure is no longer true; any later text is left as it is.
        if (!store.failure.empty() && app.status_line == store.failure) app.status_line = kDatabaseReadyText;
        store.failure.clear();
    }
    return app.status_line != shown;
}

} // namespace kestrane
