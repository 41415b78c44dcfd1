// Unsigned values kept where only signed 64-bit integers fit (SQLite's integers).
#pragma once

#include <cstdint>
#include <limits>

namespace kestrane {

inline constexpr auto kInt64Max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// `value`, or the largest signed 64-bit integer when it is beyond them: stored so,
// a row still reads back (a wrapped negative value would not).
constexpr std::int64_t saturate_to_int64(std::uint64_t value) {
    return static_cast<std::int64_t>(value < kInt64Max ? value : kInt64Max);
}

} // namespace kestrane
