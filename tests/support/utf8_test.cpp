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

} // namespace
} // namespace kestrane
