/*
 * Builds the Linux font lists once, on first call, as a function-local static, and returns that
 * same object to every caller.
 */
#include "system/font_files.h"

namespace kestrane {

// Debian's font packages.
const FontFiles& font_files() {
    static const FontFiles files{
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
        {"/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
         "/usr/share/fonts/truetype/ancient-scripts/Symbola.ttf"},
        {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"},
    };
    return files;
}

} // namespace kestrane
