/*
 * Turns schedule and foreign text into UTF-8: valid UTF-8 is kept, anything else is read byte by
 * byte as Windows-1252, the table giving the nonzero entries for 0x80-0x9F and every other byte
 * standing for its own code point. Only decode_foreign_text strips a byte-order mark and reports
 * which path it took.
 */
#include "windows1252.h"

#include "utf8.h"

#include <array>

namespace kestrane {

namespace {

// Code points of the bytes 0x80 to 0x9F; 0 where Windows-1252 defines none.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

std::string windows1252_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        char32_t code = byte;
        if (byte >= 0x80 && byte <= 0x9F && kHighControls[byte - 0x80] != 0)
            code = kHighControls[byte - 0x80];
        append_utf8(out, code);
    }
    return out;
}

std::string schedule_text_to_utf8(std::string body) {
    if (is_valid_utf8(body)) return body;
    return windows1252_to_utf8(body);
}

DecodedText decode_foreign_text(std::string bytes) {
    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
    // Stripped before validation, so a converted text never shows the mark as three characters.
    if (std::string_view(bytes).starts_with(kUtf8Bom)) bytes.erase(0, kUtf8Bom.size());
    if (is_valid_utf8(bytes)) return {std::move(bytes), false};
    return {windows1252_to_utf8(bytes), true};
}

} // namespace kestrane
