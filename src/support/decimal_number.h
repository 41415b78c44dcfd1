// Decimal numbers as the operator types them and the schedule writes them, read
// digit by digit: a double cannot hold 4.1 or 16600.1, and its truncation lost a
// hertz on hundreds of ordinary frequencies.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace kestrane {

// The one grammar: an optional "+" or "-", then digits with at most one decimal
// separator ("." or ",", so 14,074 and 14.074 are equal), at least one digit in
// all (".5" and "5." are numbers, "." is not). Nothing else: no spaces, no
// exponent, no inf or nan, no thousands separator.
//
// The value in units of 10^-decimals (MHz text with 6 decimals gives Hz, kHz text
// with 3 gives Hz): digits beyond the last unit are truncated, a negative number
// gives 0, a value beyond the 64-bit range the largest one. nullopt when the text
// is not a number.
constexpr std::optional<std::uint64_t> parse_scaled_decimal(std::string_view text, unsigned decimals) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    bool saturated = false;
    const auto push = [&](unsigned digit) {
        if (value > (kMax - digit) / 10)
            saturated = true;
        else
            value = value * 10 + digit;
    };
    bool separator = false;
    unsigned digits = 0, fraction = 0;
    for (const char c : text) {
        if (c == '.' || c == ',') {
            if (separator) return std::nullopt;
            separator = true;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            if (separator && fraction == decimals) continue; // truncated
            if (separator) ++fraction;
            push(static_cast<unsigned>(c - '0'));
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    for (; fraction < decimals; ++fraction) push(0);
    if (negative) return 0;
    return saturated ? kMax : value;
}

} // namespace kestrane
