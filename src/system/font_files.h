// Where the window's font files are: each system has its own places (Debian's
// font packages on Linux, the free fonts shipped beside Kestrane.exe on Windows,
// which has none of them). In each list the first file that opens as a font wins.
#pragma once

#include <string>
#include <vector>

namespace kestrane {

struct FontFiles {
    std::vector<std::string> regular; // DejaVu Sans
    std::vector<std::string> bold;
    std::vector<std::string> symbols;      // Symbola: every symbol, and the emoji in monochrome
    std::vector<std::string> colour_emoji; // Noto Color Emoji
};

// UTF-8 paths.
const FontFiles& font_files();

} // namespace kestrane
