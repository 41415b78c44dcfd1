// One line of semicolon-separated text (the backup files): quoting a field and
// splitting a line into its fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

// The text between double quotes, inner quotes doubled, when it holds ";", a
// double quote, a line feed or a carriage return; otherwise the text unchanged.
std::string csv_escape(std::string_view text);

// The fields of one line (without its terminator). A quote opens or closes
// anywhere in a field and is not copied; two quotes inside quotes give one.
// An empty line gives one empty field; fields are not trimmed.
std::vector<std::string> parse_csv_line(std::string_view line);

} // namespace kestrane
