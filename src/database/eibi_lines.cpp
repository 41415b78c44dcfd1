/*
 * Turns one text line of the EiBi schedule into an EibiStation. The line is split at semicolons
 * into seven fields, and the first field is read as kHz and scaled to Hz. The time, station,
 * language and target fields are trimmed of Unicode white space. trim_white_space peels ASCII and
 * wider Unicode spaces off both ends, one at a time. kilohertz_text_to_hertz hands the text to the
 * shared decimal parser with three decimals.
 */
#include "eibi_lines.h"

#include "support/decimal_number.h"

#include <array>

namespace kestrane {

namespace {

// Unicode White_Space above ASCII, as UTF-8 sequences.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
    "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

bool ascii_space(char c) {
    // Tab, line feed, vertical tab, form feed and carriage return are the codes '\t' through '\r'.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Length of the white space at the front (or the back) of the text, 0 when none.
std::size_t space_at(std::string_view text, bool front) {
    if (text.empty()) return 0;
    // A single ASCII byte is tested first. A wide space is matched as its whole UTF-8 sequence, so
    // the returned length is the number of bytes to strip.
    if (ascii_space(front ? text.front() : text.back())) return 1;
    for (const std::string_view space : kWideSpaces)
        if (front ? text.starts_with(space) : text.ends_with(space)) return space.size();
    return 0;
}

constexpr std::size_t kStationFields = 7;
// Hz in a kHz text: three decimals.
constexpr unsigned kKilohertzDecimals = 3;

} // namespace

std::string_view trim_white_space(std::string_view text) {
    while (const std::size_t n = space_at(text, true)) text.remove_prefix(n);
    while (const std::size_t n = space_at(text, false)) text.remove_suffix(n);
    return text;
}

std::optional<std::uint64_t> kilohertz_text_to_hertz(std::string_view text) {
    return parse_scaled_decimal(text, kKilohertzDecimals);
}

std::optional<EibiStation> parse_eibi_line(std::string_view line) {
    if (line.starts_with("kHz")) return std::nullopt;
    if (trim_white_space(line).empty()) return std::nullopt;

    std::array<std::string_view, kStationFields> fields;
    std::size_t count = 0;
    // The seventh field also stops at the next semicolon, so any further fields are ignored.
    for (std::size_t start = 0; count < kStationFields;) {
        const auto separator = line.find(';', start);
        fields[count++] =
            line.substr(start, separator == std::string_view::npos ? separator : separator - start);
        if (separator == std::string_view::npos) break;
        start = separator + 1;
    }
    if (count < kStationFields) return std::nullopt;

    const auto hertz = kilohertz_text_to_hertz(trim_white_space(fields[0]));
    if (!hertz) return std::nullopt;
    EibiStation station;
    station.frequency = *hertz;
    station.time = trim_white_space(fields[1]);
    station.station = trim_white_space(fields[4]);
    station.language = trim_white_space(fields[5]);
    station.target = trim_white_space(fields[6]);
    return station;
}

} // namespace kestrane
