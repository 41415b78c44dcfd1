/*
 * Builds and reads fields of semicolon-separated lines. csv_escape quotes a field only when
 * needed; csv_escape_text first applies formula_like and, on a match, quotes the text behind one
 * apostrophe, and without_formula_guard runs the same test to drop that apostrophe on reading.
 * parse_csv_line splits a line with one in-quotes flag.
 */
#include "csv_line.h"

namespace kestrane {

namespace {

// The characters OWASP lists as a formula's start in a CSV cell.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";
constexpr char kGuard = '\'';

// Apostrophes aside, the text starts as a formula would.
bool formula_like(std::string_view text) {
    // Every leading apostrophe is skipped, so "''=x" still matches; empty or all-apostrophe text
    // does not.
    const std::size_t first = text.find_first_not_of(kGuard);
    return first != std::string_view::npos && kFormulaStarts.find(text[first]) != std::string_view::npos;
}

std::string quoted(std::string_view prefix, std::string_view text) {
    std::string out;
    out.reserve(text.size() + prefix.size() + 2);
    out += '"';
    out += prefix;
    for (const char c : text) {
        // Quotes are doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace

std::string csv_escape(std::string_view text) {
    if (text.find_first_of(";\"\n\r") == std::string_view::npos) return std::string(text);
    return quoted({}, text);
}

std::string csv_escape_text(std::string_view text) {
    // The guard sits inside the quotes: =1 becomes "'=1".
    if (formula_like(text)) return quoted(std::string_view(&kGuard, 1), text);
    return csv_escape(text);
}

std::string_view without_formula_guard(std::string_view field) {
    // "'=1" reads back as =1, while "'abc" keeps its apostrophe because "abc" is no formula.
    if (field.starts_with(kGuard) && formula_like(field)) field.remove_prefix(1);
    return field;
}

std::vector<std::string> parse_csv_line(std::string_view line) {
    std::vector<std::string> fields;
    std::string field;
    bool in_quotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (in_quotes) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                in_quotes = false;
            }
        } else if (c == ';') {
            fields.push_back(std::move(field));
            field.clear();
        } else if (c == '"') {
            in_quotes = true;
        } else {
            field += c;
        }
    }
    // Pushed unconditionally, so a trailing semicolon gives an empty last field.
    fields.push_back(std::move(field));
    return fields;
}

} // namespace kestrane
