// The persisted settings: their keys, text forms, parsing at start-up and the
// save at exit.
#pragma once

#include "app_state.h"
#include "database/database.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrane {

inline constexpr std::size_t kSettingCount = 48;

// The shared CAT port: a stored port outside this range gives the default (kCatDefaultPort).
inline constexpr std::uint32_t kMinCatPort = 1024;
inline constexpr std::uint32_t kMaxCatPort = 65535;

// The waterfall picture is allocated from the stored size: it stays within these bounds.
inline constexpr std::uint64_t kMaxWaterfallWidth = 4096;
inline constexpr std::uint64_t kMaxWaterfallHeight = 4096;
inline constexpr std::uint64_t kMaxWaterfallPixels = 1u << 20;

// Fills the persisted fields of `app` from the stored map, each key with its own
// fallback (the per-VFO keys default to the values read for frequency, mode, filter
// and is_data_mode; port_name to the first of app.link.available_ports, else "COM3"),
// a value outside the key's range (the radio's frequencies, filters 1–3, the spans,
// steps and speeds the panel offers…) taken as malformed; corrects an unusable
// waterfall size, then copies the active VFO into frequency, mode, filter and is_data_mode.
void parse_settings(AppState& app, const SettingsMap& stored);

// An import: each key present in `values` through the same parsing and ranges as at
// start-up, a malformed or out-of-range value keeping the current one; keys absent keep theirs. A frequency,
// mode, filter or DATA flag without its per-VFO key stands for the active VFO's.
// Then the same corrections as at start-up, and the active VFO into the current fields.
void apply_settings(AppState& app, const SettingsMap& values);

// The (key, text) pairs in write order, from the current state.
std::vector<std::pair<std::string, std::string>> settings_pairs(const AppState& app);

// The exit save: all pairs in one transaction; a failure leaves the stored table
// as it was and is returned (the database's text).
std::optional<std::string> save_all_settings(const AppState& app);

// Text forms (whole numbers: parse_integer). A finite decimal number (optional sign, fraction and exponent).
std::optional<float> parse_float_text(std::string_view text);
// True only for exactly "1".
bool parse_bool_text(std::string_view text);
// "LSB", "AM", "CW", "FM" as such; any other text is USB.
Mode parse_mode_text(std::string_view text);
// The shortest text that reads back as the same value: 25 → "25", 1.5 → "1.5".
std::string format_float_text(float value);

// A waterfall of 0 in either direction takes the default size in that direction
// (475 × 100); a larger one than the bounds above is clamped (the height gives way
// first, as the width follows the radio's line length).
void correct_waterfall_size(ScopeState& scope);

} // namespace kestrane
