// The rules by which a line of the schedule file becomes a row: which lines are
// skipped, which fields are kept, and how kHz turn into Hz.
#pragma once

#include "eibi_station.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrane {

// The text without leading and trailing Unicode white space.
std::string_view trim_white_space(std::string_view text);

// The schedule's kHz text (or a search text) as Hz, exactly: the one decimal
// grammar of support/decimal_number.h, digits beyond the third decimal cut,
// negative gives 0, beyond the 64-bit range the largest value.
std::optional<std::uint64_t> kilohertz_text_to_hertz(std::string_view text);

// One line, its line feed and carriage return already removed. Skipped (nullopt):
// the header (begins with "kHz"), a blank line, fewer than 7 ";" fields, a first
// field that is not a number. Fields 0, 1, 4, 5, 6 are trimmed: kHz, time,
// station, language, target.
std::optional<EibiStation> parse_eibi_line(std::string_view line);

// Calls `each` with every line of `text`, split at line feeds, one carriage
// return before each line feed removed.
template <class Each> void for_each_line(std::string_view text, Each&& each) {
    while (!text.empty()) {
        const auto feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        each(line);
        if (feed == std::string_view::npos) break;
        text.remove_prefix(feed + 1);
    }
}

} // namespace kestrane
