// Whole numbers written as text: an optional sign, then decimal digits only.
#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace kestrane {

// A decimal integer of type T: an optional sign ("+" only for unsigned types)
// then digits only, within T's range and at most `max`.
template <class T>
std::optional<T> parse_integer(std::string_view text, T max = std::numeric_limits<T>::max()) {
    static_assert(std::is_integral_v<T>);
    const bool negative = std::is_signed_v<T> && text.starts_with('-');
    if (text.starts_with('+') || negative) text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    // Parsed without its sign, then negated: the magnitude of the lowest value fits the unsigned type.
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if constexpr (std::is_signed_v<T>) {
        const auto limit = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
        if (negative) {
            if (magnitude > limit + 1) return std::nullopt;
            return static_cast<T>(-static_cast<std::int64_t>(magnitude - 1) - 1);
        }
        if (magnitude > limit || static_cast<T>(magnitude) > max) return std::nullopt;
    } else {
        if (magnitude > static_cast<std::uint64_t>(max)) return std::nullopt;
    }
    return static_cast<T>(magnitude);
}

} // namespace kestrane
