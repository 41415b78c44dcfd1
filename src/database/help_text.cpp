#include "help_text.h"

#include "atomic_file.h"
#include "read_to_end.h"
#include "utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrane {

namespace {

enum class ReadOutcome { Text, Missing, Unusable };

struct HelpFile {
    ReadOutcome outcome;
    std::string text;
};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

HelpFile read_help_file() {
    // O_NONBLOCK: opening a FIFO must not hang the start-up (it changes nothing for files).
    UniqueFd file{::open(kHelpFile, O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (!file) {
        // A dangling link is a name in use too: only a free name counts as missing.
        struct stat info {};
        const bool name_free = errno == ENOENT && ::lstat(kHelpFile, &info) != 0 && errno == ENOENT;
        return {name_free ? ReadOutcome::Missing : ReadOutcome::Unusable, {}};
    }
    // Only a plain file is text: a FIFO, a device such as /dev/zero or a directory is not read.
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return {ReadOutcome::Unusable, {}};
    std::string text;
    if (read_to_end(file, text) != 0) return {ReadOutcome::Unusable, {}}; // an I/O error
    if (!is_valid_utf8(text)) return {ReadOutcome::Unusable, {}};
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
