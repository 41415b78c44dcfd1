// The one decimal grammar shared by the memory form, the schedule and its search.
#include "support/decimal_number.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace kestrane {
namespace {

// The largest std::uint64_t; the cases expect parse_scaled_decimal to return it for any value at
// or beyond the 64-bit range, never a wrapped value.
constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();

// The result is the number times ten to the power `decimals`, with extra fractional digits cut
// off, so ".0009" at 3 gives 0. Any negative gives 0. A comma works like a point, but "1,2.3" has
// two separators and is refused. For example, "16600.1" at 3 decimals gives 16600100.
TEST(DecimalNumber, DigitsMovedByTheScaleTruncatedAndSaturated) {
    struct Case {
        const char* text;
        unsigned decimals;
        // std::nullopt means the text is outside the grammar, which is different from a number
        // that clamps to 0 or kMax.
        std::optional<std::uint64_t> units;
    };
    const Case cases[] = {
        {"0", 0, 0},
        {"42", 0, 42},
        {"4.9", 0, 4},
        {"16600.1", 3, 16600100},
        {"16600,1", 3, 16600100},
        {"4.1", 6, 4100000},
        {"+4.1", 6, 4100000},
        {"-4.1", 6, 0},
        {"-0", 6, 0},
        {"007", 3, 7000},
        {"5.", 3, 5000},
        {".001", 3, 1},
        {".0009", 3, 0},
        // The 64-bit edge: exactly the largest value, then one more.
        {"18446744073709551615", 0, kMax},
        {"18446744073709551614.99", 0, kMax - 1},
        {"18446744073709551616", 0, kMax},
        {"18446744073709551.615", 3, kMax},
        {"18446744073709551.614", 3, kMax - 1},
        {"18446744073709551.616", 3, kMax},
        {"184467440737095516150", 0, kMax},
        {"-184467440737095516150", 0, 0},
        // Not numbers in the grammar.
        {"", 3, std::nullopt},
        {"+", 3, std::nullopt},
        {"-.", 3, std::nullopt},
        {".", 3, std::nullopt},
        {"1.2.3", 3, std::nullopt},
        {"1,2.3", 3, std::nullopt},
        {"++1", 3, std::nullopt},
        {" 1", 3, std::nullopt},
        {"1 ", 3, std::nullopt},
        {"1e3", 3, std::nullopt},
        {"0x1F", 3, std::nullopt},
        {"inf", 3, std::nullopt},
        {"nan", 3, std::nullopt},
        {"1_000", 3, std::nullopt},
        {"١٢", 3, std::nullopt}, // digits of another script
    };
    for (const Case& c : cases) {
        // Puts the text and its scale on any failure, so a failing row of the table can be
        // identified.
        SCOPED_TRACE(std::string(c.text) + " with " + std::to_string(c.decimals) + " decimals");
        EXPECT_EQ(parse_scaled_decimal(c.text, c.decimals), c.units);
    }
    // Evaluated at compile time, so parse_scaled_decimal must be usable in a constant expression:
    // 14.074 at 6 decimals is 14074000.
    static_assert(parse_scaled_decimal("14.074", 6) == 14074000u);
}

} // namespace
} // namespace kestrane
