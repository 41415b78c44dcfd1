// Statement texts put together at compile time from fixed parts, so that a
// table's column list is written once and every statement reads it.
#pragma once

#include <array>
#include <cstddef>

namespace kestrane {

// The parts one after the other, as one NUL-ended text (`.data()` for prepare).
template <std::size_t... N> constexpr auto sql_text(const char (&... parts)[N]) {
    std::array<char, (N + ...) - sizeof...(N) + 1> text{};
    std::size_t at = 0;
    auto append = [&](const char* part, std::size_t size) {
        for (std::size_t i = 0; i + 1 < size; ++i) text[at++] = part[i];
    };
    (append(parts, N), ...);
    return text;
}

} // namespace kestrane
