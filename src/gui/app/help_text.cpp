#include "help_text.h"

#include "support/atomic_file.h"
#include "support/plain_file.h"
#include "support/utf8.h"

#include <optional>

namespace kestrane {

namespace {

enum class ReadOutcome { Text, Missing, Unusable };

struct HelpFile {
    ReadOutcome outcome;
    std::string text;
};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

HelpFile read_help_file() {
    PlainFile file = read_plain_file(kHelpFile);
    if (file.status == PlainFile::Status::Missing) return {ReadOutcome::Missing, {}};
    // A FIFO, a device, a directory or an I/O error: not text.
    if (file.status != PlainFile::Status::Read) return {ReadOutcome::Unusable, {}};
    if (!is_valid_utf8(file.content)) return {ReadOutcome::Unusable, {}};
    std::string text = std::move(file.content);
    // Editors on some systems start UTF-8 files with a byte-order mark; it is not text.
    if (text.starts_with(kUtf8Bom)) text.erase(0, kUtf8Bom.size());
    return {ReadOutcome::Text, std::move(text)};
}

} // namespace

std::string load_help_text() {
    HelpFile file = read_help_file();
    switch (file.outcome) {
    case ReadOutcome::Text:
        return std::move(file.text);
    case ReadOutcome::Missing:
        // Written whole beside it and linked into place: a crash never leaves a
        // truncated info.txt, and a file that appeared meanwhile is never replaced.
        create_file_atomically(kHelpFile, kBuiltInHelpText);
        break;
    case ReadOutcome::Unusable:
        break;
    }
    return std::string(kBuiltInHelpText);
}

bool reload_help_text(std::string& text) {
    HelpFile file = read_help_file();
    if (file.outcome != ReadOutcome::Text) return false;
    text = std::move(file.text);
    return true;
}

} // namespace kestrane
