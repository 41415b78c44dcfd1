// info.txt of any content (or none, when the first byte is odd). What must hold:
// the text shown is UTF-8; a UTF-8 file is shown as it is (without a byte-order
// mark); reading never changes the file; a reload either takes a UTF-8 text or
// leaves the shown one untouched; a missing file is written with the built-in text.
#include "gui/app/help_text.h"
#include "helpers/fuzz_target.h"
#include "support/utf8.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string content_of(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

KESTRANE_FUZZ_TARGET(help_text) {
    using namespace kestrane;
    if (in.empty()) return;
    fuzz::enter_work_folder();
    const std::string file(fuzz::as_text(in.subspan(1)));
    if (in[0] & 1) {
        std::filesystem::remove(kHelpFile);
        fuzz_require(load_help_text() == kBuiltInHelpText, "no info.txt, yet not the built-in text");
        fuzz_require(content_of(kHelpFile) == kBuiltInHelpText, "the missing info.txt was not written");
        return;
    }
    {
        std::ofstream out(kHelpFile, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    const std::string shown = load_help_text();
    fuzz_require(is_valid_utf8(shown), "the help shown is not UTF-8");
    const std::string_view bom = "\xEF\xBB\xBF";
    if (is_valid_utf8(file))
        fuzz_require(shown == (file.starts_with(bom) ? file.substr(bom.size()) : file),
                     "a UTF-8 file not shown as it is");

    std::string text = "avant";
    if (reload_help_text(text))
        fuzz_require(is_valid_utf8(text), "a reload took text that is not UTF-8");
    else
        fuzz_require(text == "avant" && !is_valid_utf8(file),
                     "a UTF-8 file was refused, or the old text touched");
    fuzz_require(content_of(kHelpFile) == file, "reading info.txt changed it");
}
