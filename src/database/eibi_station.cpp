/*
 * Checks a broadcast's "start-end" time text against a UTC clock time by comparing four-digit
 * numbers.
 */
#include "eibi_station.h"

#include "support/integer_text.h"

#include <cstdint>

namespace kestrane {

bool is_on_air(std::string_view time, int hour, int minute) {
    const auto dash = time.find('-');
    if (dash == std::string_view::npos || time.find('-', dash + 1) != std::string_view::npos) return false;
    const std::uint32_t start = parse_integer<std::uint32_t>(time.substr(0, dash)).value_or(0);
    const std::uint32_t end = parse_integer<std::uint32_t>(time.substr(dash + 1)).value_or(0);
    // 14:05 gives 1405. For "2200-0200" the end is below the start, so 2330 and 0130 are on air
    // and 1405 is not.
    const auto now = static_cast<std::uint32_t>(hour * 100 + minute);
    if (end < start) return now >= start || now <= end;
    return start <= now && now <= end;
}

} // namespace kestrane
