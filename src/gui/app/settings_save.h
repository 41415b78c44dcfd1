// The settings written while the program runs, a short time after they change, so
// that a crash or a power cut loses little: the timing as a free function of time,
// and the watch and the write on the application record.
#pragma once

#include "app_state.h"

#include <chrono>
#include <optional>

namespace kestrane {

// Written once the changes have rested this long...
inline constexpr Clock::duration kSettingsQuiet = std::chrono::seconds(2);
// ...or this long after the first change not yet written, so a knob turned on and
// on is still saved...
inline constexpr Clock::duration kSettingsLongest = std::chrono::seconds(5);
// ...but never sooner than this after the last write...
inline constexpr Clock::duration kSettingsSpacing = std::chrono::seconds(1);
// ...or than this after a write that failed (each try may hold the window for the brief wait).
inline constexpr Clock::duration kSettingsRetry = std::chrono::seconds(5);

// A change marked; the next write is due some time later.
void note_settings_change(SettingsTimer& timer, Clock::time_point now);
// Nothing is left to write (the values went back to those written).
void forget_settings_change(SettingsTimer& timer);
// When the pending change is to be written; none when nothing is pending.
std::optional<Clock::time_point> settings_write_due(const SettingsTimer& timer);
// A write was tried at `now`: written, nothing is pending; failed, it is tried again later.
void note_settings_write(SettingsTimer& timer, Clock::time_point now, bool written);

// After something could have changed the persisted fields (the operator, the radio,
// a CAT client, an import): compares them with what was last seen and marks a change.
void watch_settings(AppState& app, Clock::time_point now);

// Writes the pending change when due (one transaction, the brief wait), never when the
// stored settings could not be read at start. A failure keeps it pending and is shown
// in the status line; the next success takes that text away. True when the status line changed.
bool save_settings_when_due(AppState& app, Clock::time_point now);

// Shown in the status line when a write failed, followed by the reason.
inline constexpr const char* kSettingsSaveFailed = "Erreur : les réglages n'ont pas été enregistrés (";
inline constexpr const char* kSettingsSaveRetried = "), nouvel essai dans quelques secondes.";

} // namespace kestrane
