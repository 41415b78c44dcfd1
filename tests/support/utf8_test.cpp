#include "support/utf8.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

TEST(Utf8, AcceptsWellFormedAndRefusesEverythingElse) {
    const std::pair<std::string_view, bool> cases[] = {
        {"", true},
        {"ASCII seulement", true},
        {"R\xC3\xA9glages", true},           // é
        {"\xE2\x9C\x88\xEF\xB8\x8F", true},  // ✈️
        {"\xF0\x9F\x93\xBB", true},          // 📻
        {"\xF4\x8F\xBF\xBF", true},          // U+10FFFF
        {std::string_view("a\0b", 3), true}, // NUL is a character
        {"Fr\xE9quence", false},             // Latin-1
        {"\xC3", false},                     // cut short
        {"\xE2\x9C", false},                 // cut short
        {"\xC0\xAF", false},                 // overlong
        {"\xE0\x80\xAF", false},             // overlong
        {"\xF0\x80\x80\xAF", false},         // overlong
        {"\xED\xA0\x80", false},             // surrogate
        {"\xF4\x90\x80\x80", false},         // above U+10FFFF
        {"\xF5\x80\x80\x80", false},         // no such lead byte
        {"\x80", false},                     // lone continuation
        {"\xFF\xFE"
         "a\0",
         false}, // UTF-16 byte-order mark
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(is_valid_utf8(text), valid) << testing::PrintToString(text);
}

// Each boundary of the one- to four-byte forms, written and read back.
TEST(Utf8, WritesAndReadsBackEachLength) {
    const std::pair<char32_t, std::string_view> cases[] = {
        {U'\0', std::string_view("\0", 1)},
        {U'\x7F', "\x7F"},
        {U'\x80', "\xC2\x80"},
        {U'\x7FF', "\xDF\xBF"},
        {U'\x800', "\xE0\xA0\x80"},
        {U'\xE000', "\xEE\x80\x80"}, // the emoji's first private-use glyph
        {U'\xFFFD', "\xEF\xBF\xBD"},
        {U'\U00010000', "\xF0\x90\x80\x80"},
        {U'\U0001F4FB', "\xF0\x9F\x93\xBB"}, // 📻
        {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& [code_point, bytes] : cases) {
        std::string written = "a";
        append_utf8(written, code_point);
        EXPECT_EQ(written.substr(1), bytes) << static_cast<unsigned>(code_point);
        const auto read = read_utf8(std::string(bytes) + "z");
        ASSERT_TRUE(read) << testing::PrintToString(bytes);
        EXPECT_EQ(read->code_point, code_point);
        EXPECT_EQ(read->length, bytes.size());
    }
    EXPECT_FALSE(read_utf8(""));
    EXPECT_FALSE(read_utf8("\xF0\x9F\x93")); // cut short
}

} // namespace
} // namespace kestrane
