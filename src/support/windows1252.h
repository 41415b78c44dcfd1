// The schedule files are published in ISO-8859-1, not UTF-8; a mirror may serve
// them re-encoded. Either way the table stores UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace kestrane {

// A body that is valid UTF-8 is kept as it is; any other is read as Windows-1252
// (ISO-8859-1 with printable characters at 0x80-0x9F) and converted.
std::string schedule_text_to_utf8(std::string body);

// Every byte as one Windows-1252 character, in UTF-8. The five bytes that
// Windows-1252 leaves undefined keep their ISO-8859-1 meaning (C1 controls).
std::string windows1252_to_utf8(std::string_view bytes);

// Text another program saved (a spreadsheet's CSV, Notepad's info.txt): a UTF-8
// byte-order mark skipped; valid UTF-8 kept as it is, anything else read as
// Windows-1252, and said so.
struct DecodedText {
    std::string text;
    bool windows1252 = false;
};
DecodedText decode_foreign_text(std::string bytes);

} // namespace kestrane
