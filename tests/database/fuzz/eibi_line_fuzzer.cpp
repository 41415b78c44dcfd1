// One line of the schedule at a time, every line of the input. What must hold:
// a row comes only from a line of seven or more ";" fields whose first field is a
// number, never from the header; its texts are those fields, trimmed, holding no
// ";" and, from a UTF-8 line, still UTF-8; its frequency is that number of kHz.
#include "database/eibi_lines.h"
#include "helpers/fuzz_target.h"
#include "support/utf8.h"

#include <algorithm>
#include <vector>

KESTRANE_FUZZ_TARGET(eibi_line) {
    using namespace kestrane;
    for_each_line(fuzz::as_text(in), [](std::string_view line) {
        const auto row = parse_eibi_line(line);
        const auto separators = std::count(line.begin(), line.end(), ';');
        if (separators < 6 || line.starts_with("kHz"))
            fuzz_require(!row, "a row from a short line or the header");
        if (!row) return;
        std::vector<std::string_view> fields;
        for (std::string_view rest = line;;) {
            const auto cut = rest.find(';');
            fields.push_back(rest.substr(0, cut));
            if (cut == std::string_view::npos) break;
            rest.remove_prefix(cut + 1);
        }
        const auto hertz = kilohertz_text_to_hertz(trim_white_space(fields[0]));
        fuzz_require(hertz.has_value(), "a row whose first field is no number");
        fuzz_require(row->frequency == *hertz, "the frequency is not the kHz given");
        fuzz_require(
            row->time == trim_white_space(fields[1]) && row->station == trim_white_space(fields[4]) &&
                row->language == trim_white_space(fields[5]) && row->target == trim_white_space(fields[6]),
            "a text is not its trimmed field");
        for (const std::string* text : {&row->time, &row->station, &row->language, &row->target}) {
            fuzz_require(trim_white_space(*text) == *text, "a text keeps white space at an end");
            if (is_valid_utf8(line)) fuzz_require(is_valid_utf8(*text), "trimming cut a character");
        }
        if (trim_white_space(fields[0]).starts_with('-'))
            fuzz_require(row->frequency == 0, "a negative kHz stored");
    });
}
