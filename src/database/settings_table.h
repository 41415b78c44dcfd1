// The statement texts of the key/value settings table.
#pragma once

namespace kestrane {

inline constexpr const char* kUpsertSettingSql =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
inline constexpr const char* kSelectSettingsSql = "SELECT key, value FROM settings";

} // namespace kestrane
