// The web search of a station or memory from the "STATIONS PROBABLES" card.
#pragma once

#include "app_state.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrane {

inline constexpr const char* kWebSearchUrl = "https://www.google.com/search?q=";

// The UTF-8 bytes for a query string: letters, digits and - . _ ~ as they are,
// a space as "+", every other byte as %XX in upper-case hexadecimal.
std::string url_encode_query(std::string_view text);

// The search address for a name at a frequency: "name N kHz", N = Hz / 1000.
std::string web_search_address(std::string_view name, std::uint64_t frequency);

// Opens the search in the browser; a browser that cannot be started is said in status_line.
void open_web_search(AppState& app, std::string_view name, std::uint64_t frequency);

} // namespace kestrane
