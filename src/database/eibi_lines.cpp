#include "eibi_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace kestrane {

namespace {

// Unicode White_Space above ASCII, as UTF-8 sequences.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
    "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

bool ascii_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Length of the white space at the front (or the back) of the text, 0 when none.
std::size_t space_at(std::string_view text, bool front) {
    if (text.empty()) return 0;
    if (ascii_space(front ? text.front() : text.back())) return 1;
    for (const std::string_view space : kWideSpaces)
        if (front ? text.starts_with(space) : text.ends_with(space)) return space.size();
    return 0;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

// Digits with an optional fraction (at least one digit in all), then an optional exponent.
bool is_decimal_syntax(std::string_view text) {
    std::size_t i = 0, digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t exponent = i;
        while (i < text.size() && is_digit(text[i])) ++i;
        if (i == exponent) return false;
    }
    return i == text.size();
}

constexpr std::size_t kStationFields = 7;

} // namespace

std::string_view trim_white_space(std::string_view text) {
    while (const std::size_t n = space_at(text, true)) text.remove_prefix(n);
    while (const std::size_t n = space_at(text, false)) text.remove_suffix(n);
    return text;
}

std::optional<double> parse_decimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    double value = 0.0;
    if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity")) {
        value = std::numeric_limits<double>::infinity();
    } else if (equals_ignoring_case(text, "nan")) {
        value = std::numeric_limits<double>::quiet_NaN();
    } else if (is_decimal_syntax(text)) {
        // The program never changes the C locale, so "." is the decimal point.
        const std::string copy(text);
        value = std::strtod(copy.c_str(), nullptr);
    } else {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::uint64_t kilohertz_to_hertz(double kilohertz) {
    if (std::isnan(kilohertz)) return 0;
    const double hertz = kilohertz * 1000.0;
    if (hertz <= 0.0) return 0;
    // 2^64 is exactly representable; anything at or above it saturates.
    if (hertz >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(hertz);
}

std::optional<EibiStation> parse_eibi_line(std::string_view line) {
    if (line.starts_with("kHz")) return std::nullopt;
    if (trim_white_space(line).empty()) return std::nullopt;

    std::array<std::string_view, kStationFields> fields;
    std::size_t count = 0;
    for (std::size_t start = 0; count < kStationFields;) {
        const auto separator = line.find(';', start);
        fields[count++] =
            line.substr(start, separator == std::string_view::npos ? separator : separator - start);
        if (separator == std::string_view::npos) break;
        start = separator + 1;
    }
    if (count < kStationFields) return std::nullopt;

    const auto kilohertz = parse_decimal(trim_white_space(fields[0]));
    if (!kilohertz) return std::nullopt;
    EibiStation station;
    station.frequency = kilohertz_to_hertz(*kilohertz);
    station.time = trim_white_space(fields[1]);
    station.station = trim_white_space(fields[4]);
    station.language = trim_white_space(fields[5]);
    station.target = trim_white_space(fields[6]);
    return station;
}

} // namespace kestrane
