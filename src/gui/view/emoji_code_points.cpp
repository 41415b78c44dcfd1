/*
 * Converts UTF-8 text between the emoji of kEmoji and the private-use code points that draw them,
 * reading one code point at a time with read_utf8; bytes it cannot decode or match pass through
 * one at a time.
 */
#include "emoji_code_points.h"

#include "support/utf8.h"

#include <algorithm>

namespace kestrane {

std::string emoji_to_private_use(std::string_view utf8, const EmojiMask& substituted) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const auto next = read_utf8(utf8);
        if (next) {
            const auto* found = std::find(std::begin(kEmoji), std::end(kEmoji), next->code_point);
            // When the code point is absent, found is the end and index equals kEmojiCount; the
            // mask is only read after the end check.
            const auto index = static_cast<std::size_t>(found - kEmoji);
            if (found != std::end(kEmoji) && substituted[index]) {
                append_utf8(out, emoji_private_code_point(index));
                utf8.remove_prefix(next->length);
                continue;
            }
        }
        // Anything else, malformed bytes included, is copied as it is.
        out += utf8.front();
        utf8.remove_prefix(1);
    }
    return out;
}

std::string private_use_to_emoji(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const auto next = read_utf8(utf8);
        // Accepts the half-open range from U+E000 up to U+E000 plus kEmojiCount, so U+E002 becomes
        // kEmoji[2]; no mask applies here.
        if (next && next->code_point >= emoji_private_code_point(0) &&
            next->code_point < emoji_private_code_point(kEmojiCount)) {
            append_utf8(out, kEmoji[next->code_point - emoji_private_code_point(0)]);
            utf8.remove_prefix(next->length);
            continue;
        }
        out += utf8.front();
        utf8.remove_prefix(1);
    }
    return out;
}

} // namespace kestrane
