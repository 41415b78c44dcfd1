// One rigctld command line taken apart: the extended-reply prefix, the command
// word (short or long form), its arguments, and the argument forms clients send.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrane::cat {

// Protocol lines are printable ASCII (tabs allowed); anything else is not a client speaking it.
bool is_protocol_text(std::string_view line);

struct ParsedLine {
    bool extended = false; // "+", ";", "|" or "," first: labelled replies
    char separator = '\n'; // between the labelled lines
    std::string_view name; // "f", or "get_freq" for "\get_freq"
    bool long_form = false;
    std::vector<std::string_view> args;
};

// A line without its "\n" or "\r"; none for a line of blanks.
std::optional<ParsedLine> parse_line(std::string_view line);

// An HTTP request line ("POST / HTTP/1.1") or header ("Host: ..."): what a web
// page sends, never a rigctld client.
bool is_http_line(const ParsedLine& line);

enum class VfoToken { A, B, Current, Tx };
std::optional<VfoToken> parse_vfo(std::string_view text);

// Hz, as clients write it ("14074000.000000"), within the radio's range.
std::optional<std::uint64_t> parse_frequency(std::string_view text);
std::optional<long> parse_integer(std::string_view text);
std::optional<double> parse_number(std::string_view text);

} // namespace kestrane::cat
