// What the import and the queries share about the eibi table.
#pragma once

#include "connection.h"
#include "support/int64_saturation.h"

#include <cstdint>

namespace kestrane::eibi_table {

inline constexpr const char* kInsert =
    "INSERT INTO eibi (frequency, station, time, language, target) VALUES (?1, ?2, ?3, ?4, ?5)";
inline constexpr const char* kSelectAll = "SELECT frequency, station, time, language, target FROM eibi";
inline constexpr const char* kDeleteAll = "DELETE FROM eibi";

// The column holds signed 64-bit integers: a frequency beyond them is stored,
// and searched for, as the largest one it holds.
inline bool bind_frequency(Statement& statement, int index, std::uint64_t hertz) {
    return statement.bind_int64(index, saturate_to_int64(hertz));
}

} // namespace kestrane::eibi_table
