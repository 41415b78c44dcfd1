// One line of semicolon-separated text (the backup files): quoting a field,
// guarding a text a spreadsheet would run as a formula, and splitting a line
// into its fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

// The text between double quotes, inner quotes doubled, when it holds ";", a
// double quote, a line feed or a carriage return; otherwise the text unchanged.
std::string csv_escape(std::string_view text);

// A text field (a name, a category, a station) as a spreadsheet opens it safely:
// when its first character other than "'" is one a spreadsheet starts a formula
// with ("=", "+", "-", "@", tab, carriage return), one "'" goes before it and
// the whole field is quoted; any other text as csv_escape writes it. Numbers are
// not text fields: a negative frequency stays a number.
std::string csv_escape_text(std::string_view text);

// The field as read back: the "'" csv_escape_text added taken off, so that
// what it wrote reads back unchanged (a text that begins with "'" itself
// before such a character got one more and loses only that one).
std::string_view without_formula_guard(std::string_view field);

// The fields of one line (without its terminator). A quote opens or closes
// anywhere in a field and is not copied; two quotes inside quotes give one.
// An empty line gives one empty field; fields are not trimmed.
std::vector<std::string> parse_csv_line(std::string_view line);

} // namespace kestrane
