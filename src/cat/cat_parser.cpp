/*
 * Takes one rigctld command line apart without copying. A leading prefix character marks an
 * extended reply and picks its separator, the rest splits on blanks into a command word and its
 * arguments, and a backslash on the word marks the long form. The string_views in the ParsedLine
 * point into the caller's line, so that line must outlive the result. The helpers turn single
 * arguments into a VFO token, a frequency in Hz, an integer or a finite number, and each returns
 * none rather than a partial value when any character is left over.
 */
#include "cat_parser.h"

#include "cat_protocol.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kestrane::cat {
namespace {

// Runs of spaces and tabs count as one break, and leading or trailing blanks give no empty word:
// "F  VFOA\t14074000" yields three words.
std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
        if (at > start) words.push_back(text.substr(start, at - start));
    }
    return words;
}

bool is_extended_prefix(char c) {
    return c == '+' || c == ';' || c == '|' || c == ',';
}

} // namespace

bool is_protocol_text(std::string_view line) {
    // Refuses control bytes except tab, DEL and every byte from 0x80 up; an empty line passes.
    return std::none_of(line.begin(), line.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t') || b >= 0x7f;
    });
}

std::optional<ParsedLine> parse_line(std::string_view line) {
    ParsedLine parsed;
    if (!line.empty() && is_extended_prefix(line[0])) {
        parsed.extended = true;
        // '+' asks for one labelled item per line, while ';', '|' and ',' become the separator
        // themselves.
        parsed.separator = line[0] == '+' ? '\n' : line[0];
        line.remove_prefix(1);
    }
    std::vector<std::string_view> words = split_words(line);
    // A line of only blanks, or only a prefix, has no command word.
    if (words.empty()) return std::nullopt;
    parsed.name = words[0];
    parsed.long_form = parsed.name.starts_with('\\');
    if (parsed.long_form) parsed.name.remove_prefix(1);
    parsed.args.assign(words.begin() + 1, words.end());
    return parsed;
}

bool is_http_line(const ParsedLine& line) {
    // The size test keeps a bare ":" command word from counting as a header.
    if (line.name.size() > 1 && line.name.ends_with(':')) return true; // "Host: ..."
    return std::any_of(line.args.begin(), line.args.end(),
                       [](std::string_view arg) { return arg.starts_with("HTTP/"); });
}

std::optional<VfoToken> parse_vfo(std::string_view text) {
    if (text == "VFOA" || text == "Main") return VfoToken::A;
    if (text == "VFOB" || text == "Sub") return VfoToken::B;
    if (text == "currVFO" || text == "VFO" || text == "RX") return VfoToken::Current;
    if (text == "TX") return VfoToken::Tx;
    return std::nullopt;
}

std::optional<std::uint64_t> parse_frequency(std::string_view text) {
    double value = 0;
    // The whole text must be consumed, so "14074000Hz" is refused, as is a leading '+', which
    // from_chars does not accept.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    // Rounded to the nearest Hz before the range check, so "14074000.4" becomes 14074000.
    const double hz = std::round(value);
    if (hz < static_cast<double>(kMinFrequency) || hz > static_cast<double>(kMaxFrequency)) return std::nullopt;
    return static_cast<std::uint64_t>(hz);
}

std::optional<long> parse_integer(std::string_view text) {
    // from_chars refuses a leading '+', so it is stripped first; a lone "+" then leaves empty
    // text, which is refused.
    if (text.starts_with('+')) text.remove_prefix(1);
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> parse_number(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    double value = 0;
    // Same '+' handling as parse_integer; infinities are refused as well.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace kestrane::cat
