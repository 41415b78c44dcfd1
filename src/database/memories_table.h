// Statement texts shared by the memories table's seeding and its writers.
#pragma once

namespace kestrane {

inline constexpr const char* kInsertMemorySql =
    "INSERT INTO memories (category, name, frequency, mode, is_data, filter, "
    "preamp) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";

} // namespace kestrane
