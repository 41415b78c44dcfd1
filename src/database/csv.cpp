/*
 * Writes and reads the semicolon-separated backup format. csv_escape quotes a field only when it
 * holds a separator, a quote or a line break. parse_csv_line splits one line back into fields.
 * read_csv_import_file loads a whole plain file, checks that it is UTF-8 and returns its lines
 * without the header.
 */
#include "csv.h"

#include "read_to_end.h"
#include "utf8.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrane {

namespace {

std::string system_message(int error) {
    return std::strerror(error);
}

} // namespace

std::string csv_escape(std::string_view text) {
    if (text.find_first_of(";\"\n\r") == std::string_view::npos) return std::string(text);
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    for (const char c : text) {
        // Each quote is doubled: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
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
    // The last field is always pushed, so an empty line gives one empty field and "a;" gives two.
    fields.push_back(std::move(field));
    return fields;
}

CsvLines read_csv_import_file(const std::filesystem::path& path) {
    // O_NONBLOCK: a FIFO under the typed name must not hang the window while opening.
    const UniqueFd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.get() < 0) return system_message(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return system_message(errno);
    if (S_ISDIR(info.st_mode)) return system_message(EISDIR);
    // A device or a FIFO could be endless (/dev/zero): only plain files are backups.
    if (!S_ISREG(info.st_mode)) return std::string("ce n'est pas un fichier ordinaire");

    std::string text;
    // st_size only reserves room; read_to_end reads until the end of the file, whatever its size.
    text.reserve(static_cast<std::size_t>(info.st_size));
    if (const int error = read_to_end(file, text)) return system_message(error);
    if (!is_valid_utf8(text)) return std::string("le fichier n'est pas du texte UTF-8 valide");

    std::vector<std::string> lines;
    std::size_t start = 0;
    bool header = true;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool terminated = end != std::string::npos;
        if (!terminated) end = text.size();
        std::string_view line(text.data() + start, end - start);
        // Lines are cut at every line feed, inside quotes or not; a CR is dropped only just before
        // a line feed.
        if (terminated && line.ends_with('\r')) line.remove_suffix(1);
        if (!header) lines.emplace_back(line);
        header = false;
        // The first line is the header and is skipped. A final line without a line feed is still
        // kept, but a trailing line feed adds no empty line.
        start = end + 1;
    }
    return lines;
}

} // namespace kestrane
