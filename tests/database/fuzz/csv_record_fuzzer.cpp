// The backup files' record reader. The first byte picks the use:
//  - a line of any bytes read into fields: writing those fields back and reading
//    again gives the same fields;
//  - fields of any bytes (cut at 0x1F, records at 0x1E) written as a backup file
//    (header, escaped fields, CR LF or LF) and read back: the same records;
//  - a file of any bytes read as an import: an error, or lines of valid UTF-8.
#include "database/csv_backup.h"
#include "helpers/fuzz_target.h"
#include "support/csv_line.h"
#include "support/utf8.h"

#include <fstream>

namespace {

using Record = std::vector<std::string>;

std::vector<std::string> split(std::string_view text, char at) {
    std::vector<std::string> parts;
    for (;;) {
        const auto cut = text.find(at);
        parts.emplace_back(text.substr(0, cut));
        if (cut == std::string_view::npos) return parts;
        text.remove_prefix(cut + 1);
    }
}

std::string joined(const Record& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ';';
        line += kestrane::csv_escape(fields[i]);
    }
    return line;
}

void write(const char* name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

KESTRANE_FUZZ_TARGET(csv_record) {
    using namespace kestrane;
    if (in.empty()) return;
    const std::string_view text = fuzz::as_text(in.subspan(1));
    switch (in[0] % 3) {
    case 0: {
        const Record fields = parse_csv_line(text);
        fuzz_require(!fields.empty(), "a line with no field");
        fuzz_require(parse_csv_line(joined(fields)) == fields, "fields written back read differently");
        for (const std::string& f : fields)
            if (f.find_first_of(";\"\n\r") == std::string::npos)
                fuzz_require(csv_escape(f) == f, "a plain field was quoted");
        break;
    }
    case 1: {
        fuzz::enter_work_folder();
        std::vector<Record> records;
        for (const std::string& r : split(text, '\x1E')) records.push_back(split(r, '\x1F'));
        // Import files are UTF-8 text: fields that are not do not go into a backup.
        for (const Record& r : records)
            for (const std::string& f : r)
                if (!is_valid_utf8(f)) return;
        const char* end = in[0] & 4 ? "\r\n" : "\n";
        std::string file = std::string("key;value") + end;
        for (const Record& r : records) file += joined(r) + end;
        write("record.csv", file);
        const CsvLines read = read_csv_import_file("record.csv");
        const auto* lines = std::get_if<std::vector<std::string>>(&read);
        fuzz_require(lines != nullptr, "a backup file of UTF-8 text was refused");
        std::vector<Record> back;
        for (const std::string& line : *lines) back.push_back(parse_csv_line(line));
        fuzz_require(back == records, "records written to a file read back differently");
        break;
    }
    default: {
        fuzz::enter_work_folder();
        write("any.csv", text);
        const CsvLines read = read_csv_import_file("any.csv");
        if (const auto* lines = std::get_if<std::vector<std::string>>(&read))
            for (const std::string& line : *lines)
                fuzz_require(is_valid_utf8(line), "an imported line is not UTF-8");
        else
            fuzz_require(!std::get<std::string>(read).empty(), "a refused file without a reason");
        break;
    }
    }
}
