/*
 * Reads and writes single UTF-8 code points, refusing overlong forms, surrogates and values above
 * U+10FFFF. read_utf8 sorts the lead byte, narrows the allowed range of the second byte, then adds
 * six bits per continuation byte; is_valid_utf8 walks a whole text with it, and append_utf8 picks
 * the length from the code point's size.
 */
#include "utf8.h"

namespace kestrane {

std::optional<Utf8CodePoint> read_utf8(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char lead = bytes[0];
    if (lead < 0x80) return Utf8CodePoint{lead, 1};
    std::size_t length = 0;
    char32_t code_point = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // Leads C0 and C1 reach the else branch, as they could only encode values below 0x80. Example:
    // C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = U+00E9, length 2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;  // overlong
        if (lead == 0xED) high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
        if (lead == 0xF0) low = 0x90;  // overlong
        if (lead == 0xF4) high = 0x8F; // above U+10FFFF
    } else {
        return std::nullopt;
    }
    // A sequence cut off at the end of text is refused, never read past.
    if (text.size() < length) return std::nullopt;
    if (bytes[1] < low || bytes[1] > high) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        if (bytes[k] < 0x80 || bytes[k] > 0xBF) return std::nullopt;
        code_point = (code_point << 6) | (bytes[k] & 0x3F);
    }
    return Utf8CodePoint{code_point, length};
}

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        const auto next = read_utf8(text);
        if (!next) return false;
        // Each step consumes at least one byte, so the loop ends.
        text.remove_prefix(next->length);
    }
    return true;
}

void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        // Example: U+0800 gives E0, then 0x80 | 0x20 = A0, then 80.
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

} // namespace kestrane
