#include "eibi_station.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace kestrane {

namespace {

// An optional "+" then digits only, within 32 bits.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

bool is_on_air(std::string_view time, int hour, int minute) {
    const auto dash = time.find('-');
    if (dash == std::string_view::npos || time.find('-', dash + 1) != std::string_view::npos) return false;
    const std::uint32_t start = parse_u32(time.substr(0, dash)).value_or(0);
    const std::uint32_t end = parse_u32(time.substr(dash + 1)).value_or(0);
    const auto now = static_cast<std::uint32_t>(hour * 100 + minute);
    if (end < start) return now >= start || now <= end;
    return start <= now && now <= end;
}

} // namespace kestrane
