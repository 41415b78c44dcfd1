// Checks that bytes are well-formed UTF-8 before they are shown as text.
#pragma once

#include <string_view>

namespace kestrane {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

} // namespace kestrane
