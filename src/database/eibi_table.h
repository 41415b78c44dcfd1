// What the import and the queries share about the eibi table.
#pragma once

#include "connection.h"

#include <cstdint>
#include <limits>

namespace kestrane::eibi_table {

inline constexpr const char* kInsert =
    "INSERT INTO eibi (frequency, station, time, language, target) VALUES (?1, ?2, ?3, ?4, ?5)";

// The column holds signed 64-bit integers: a frequency beyond them is stored,
// and searched for, as the largest one it holds.
inline bool bind_frequency(Statement& statement, int index, std::uint64_t hertz) {
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return statement.bind_int64(index, static_cast<std::int64_t>(hertz < kLargest ? hertz : kLargest));
}

} // namespace kestrane::eibi_table
