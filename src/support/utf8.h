// UTF-8: checking bytes before they are shown as text, reading one code point
// and writing one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrane {

struct Utf8CodePoint {
    char32_t code_point;
    std::size_t length; // bytes, 1 to 4
};

// The code point `text` begins with, when its bytes are well-formed UTF-8: no
// overlong form, no surrogate, nothing above U+10FFFF; none for an empty text.
std::optional<Utf8CodePoint> read_utf8(std::string_view text);

// Well-formed UTF-8 from end to end.
bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 bytes of a code point up to U+10FFFF.
void append_utf8(std::string& out, char32_t code_point);

} // namespace kestrane
