// Whole numbers as text: an optional sign, then digits.
#include "support/integer_text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kestrane {
namespace {

// The whole text must be one optional sign followed by ASCII digits. A value outside the requested
// type gives std::nullopt instead of wrapping, and that includes any negative for an unsigned
// type. Each signed minimum parses exactly, for example INT32_MIN. "-0" and "+0" both give 0.
TEST(ParseInteger, SignsDigitsAndRanges) {
    EXPECT_EQ(parse_integer<std::uint64_t>("14074000"), 14074000u);
    EXPECT_EQ(parse_integer<std::uint64_t>("+7"), 7u);
    EXPECT_EQ(parse_integer<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(parse_integer<std::uint64_t>("18446744073709551616"), std::nullopt);
    EXPECT_EQ(parse_integer<std::uint64_t>("-1"), std::nullopt);
    // The second argument is an upper bound on the accepted value: 100 is above 99, so it is
    // refused even though it fits in 64 bits.
    EXPECT_EQ(parse_integer<std::uint64_t>("100", 99), std::nullopt);
    EXPECT_EQ(parse_integer<std::uint8_t>("255"), 255);
    EXPECT_EQ(parse_integer<std::uint8_t>("256"), std::nullopt);
    EXPECT_EQ(parse_integer<std::uint8_t>("+0"), 0);
    EXPECT_EQ(parse_integer<std::uint32_t>("4294967296"), std::nullopt);
    EXPECT_EQ(parse_integer<std::int32_t>("-2147483648"), INT32_MIN);
    EXPECT_EQ(parse_integer<std::int32_t>("2147483648"), std::nullopt);
    EXPECT_EQ(parse_integer<std::int64_t>("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(parse_integer<std::int64_t>("-9223372036854775809"), std::nullopt);
    EXPECT_EQ(parse_integer<std::int64_t>("-0"), 0);
    // Empty text, a bare sign, surrounding spaces, a fraction, an exponent, hex, an underscore, a
    // doubled sign and non-ASCII digits are all refused.
    for (const char* bad : {"", "+", "-", " 1", "1 ", "1.5", "1e3", "0x10", "++1", "+-1", "1_000", "١"})
        EXPECT_EQ(parse_integer<std::int64_t>(bad), std::nullopt) << bad;
}

} // namespace
} // namespace kestrane
