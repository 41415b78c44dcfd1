#include "help_text.h"

#include "app_state.h"

#include "support/windows1252.h"
#include "system/atomic_file.h"
#include "system/plain_file.h"

#include <optional>

namespace kestrane {

namespace {

enum class ReadOutcome { Text, Missing, Unusable };

struct HelpFile {
    ReadOutcome outcome;
    std::string text;
    bool windows1252 = false;
};

HelpFile read_help_file() {
    PlainFile file = read_plain_file(kHelpFile);
    if (file.status == PlainFile::Status::Missing) return {ReadOutcome::Missing, {}};
    // A FIFO, a device, a directory or an I/O error: not text.
    if (file.status != PlainFile::Status::Read) return {ReadOutcome::Unusable, {}};
    // Notepad on a French Windows saves Windows-1252; some editors start UTF-8 with a byte-order mark.
    DecodedText decoded = decode_foreign_text(std::move(file.content));
    return {ReadOutcome::Text, std::move(decoded.text), decoded.windows1252};
}

} // namespace

std::string load_help_text(bool* windows1252) {
    HelpFile file = read_help_file();
    if (windows1252 != nullptr) *windows1252 = file.windows1252;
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

bool reload_help_text(std::string& text, bool* windows1252) {
    HelpFile file = read_help_file();
    if (windows1252 != nullptr) *windows1252 = file.windows1252;
    if (file.outcome != ReadOutcome::Text) return false;
    text = std::move(file.text);
    return true;
}

void reload_help(AppState& app) {
    bool windows1252 = false;
    if (!reload_help_text(app.help_text, &windows1252))
        app.help_status = "info.txt introuvable ou illisible : le texte affiché reste.";
    else
        app.help_status = windows1252 ? kHelpReadAsWindows1252 : "info.txt rechargé.";
}

} // namespace kestrane
