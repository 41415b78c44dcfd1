/*
 * Builds a search address for a station name at a frequency by percent-encoding the query. It then
 * opens that address through the record's UrlOpener and writes any failure to status_line.
 */
#include "web_search.h"

#include "system/url_opener.h"

namespace kestrane {

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

} // namespace

std::string url_encode_query(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // No byte takes more than three characters, so one reservation covers the whole output.
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (unreserved(byte)) {
            out += c;
        } else if (byte == ' ') {
            out += '+';
        } else {
            out += '%';
            // High nibble first, then low nibble, from the upper-case table.
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::string web_search_address(std::string_view name, std::uint64_t frequency) {
    // Integer division drops the hertz: 7074500 gives "7074 kHz".
    const std::string query = std::string(name) + " " + std::to_string(frequency / 1000) + " kHz";
    return kWebSearchUrl + url_encode_query(query);
}

void open_web_search(AppState& app, std::string_view name, std::uint64_t frequency) {
    // With no opener set, the failure is reported instead of making the call.
    if (!app.url_opener) {
        app.status_line = "Impossible d'ouvrir le navigateur : aucun navigateur disponible.";
        return;
    }
    if (auto error = app.url_opener->open_url(web_search_address(name, frequency)))
        app.status_line = "Impossible d'ouvrir le navigateur : " + *error;
}

} // namespace kestrane
