// The statement texts of the memories table, for every file that writes it.
#pragma once

namespace kestrane {

inline constexpr const char* kInsertMemorySql =
    "INSERT INTO memories (category, name, frequency, mode, is_data, filter, "
    "preamp) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
inline constexpr const char* kDeleteAllMemoriesSql = "DELETE FROM memories";

} // namespace kestrane
