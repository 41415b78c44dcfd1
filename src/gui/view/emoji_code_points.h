// The emoji above U+FFFF the window shows, each drawn through a private-use code
// point: ImGui's 16-bit ImWchar cannot carry them.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace kestrane {

inline constexpr char32_t kEmoji[] = {U'\U0001F534', U'\U0001F4FB', U'\U0001F5D1', U'\U0001F4E5',
                                      U'\U0001F50D'};
inline constexpr std::size_t kEmojiCount = std::size(kEmoji);

// The private-use code point that draws kEmoji[index].
constexpr char32_t emoji_private_code_point(std::size_t index) {
    return 0xE000 + static_cast<char32_t>(index);
}

// Which of kEmoji have a glyph to draw.
using EmojiMask = std::array<bool, kEmojiCount>;

// The text with each emoji of kEmoji whose flag in `substituted` is set replaced
// by its private-use code point; everything else as it is.
std::string emoji_to_private_use(std::string_view utf8, const EmojiMask& substituted);

// The reverse: each private-use code point of an emoji back to the emoji.
std::string private_use_to_emoji(std::string_view utf8);

} // namespace kestrane
