// The UTC time of day the window shows, and the minute count that tells it to
// redraw when that time changes.
#pragma once

#include <algorithm>
#include <chrono>

namespace kestrane {

// Whole minutes since the epoch.
inline long long utc_minute(std::chrono::system_clock::time_point now) {
    return std::chrono::duration_cast<std::chrono::minutes>(now.time_since_epoch()).count();
}

struct UtcTime {
    int hour;
    int minute;
};

// 00:00 for a clock set before the epoch.
inline UtcTime utc_time(std::chrono::system_clock::time_point now) {
    const long long m = std::max<long long>(utc_minute(now), 0);
    return {static_cast<int>((m / 60) % 24), static_cast<int>(m % 60)};
}

} // namespace kestrane
