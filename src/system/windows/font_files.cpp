// Windows has none of the panel's fonts: they are shipped in a "fonts" folder
// beside Kestrane.exe, with their licences. Noto Color Emoji (PNG glyphs, which
// this FreeType is built to read) draws the emoji as on Linux; Windows' own Segoe
// UI Emoji is left alone so that both systems show the same pictures.
#include "system/font_files.h"

#include "program_folder.h"

namespace kestrane {
namespace {

std::string shipped(const char* name) {
    const std::u8string path = (program_folder() / "fonts" / name).u8string();
    return {path.begin(), path.end()};
}

} // namespace

const FontFiles& font_files() {
    static const FontFiles files{
        {shipped("DejaVuSans.ttf")},
        {shipped("DejaVuSans-Bold.ttf")},
        {shipped("Symbola_hint.ttf")},
        {shipped("NotoColorEmoji.ttf")},
    };
    return files;
}

} // namespace kestrane
