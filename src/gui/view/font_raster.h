// FreeType's side of the window's fonts: the font files held for the whole run,
// and single glyphs rasterised into pictures (the colour emoji above U+FFFF, which
// the atlas builder cannot draw).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrane {

// The bytes of a font file, read once and kept for the whole run (the atlas reads
// them when it builds, and a later atlas, in a new context, reuses them); null
// when the file cannot be read or is empty.
const std::vector<char>* file_data(const std::string& path);

// The data of the first file FreeType opens as a font; the stock builder would
// assert on anything else.
const std::vector<char>* usable_font(const std::vector<std::string>& paths);

FT_Library freetype();

// An FT_Face, done with when it goes.
struct FtFace {
    FT_Face handle = nullptr;
    FtFace(FT_Library library, const std::vector<char>& data);
    // Read from the file as needed (the colour emoji font is large).
    FtFace(FT_Library library, const std::string& path);
    ~FtFace();
    FtFace(const FtFace&) = delete;
    FtFace& operator=(const FtFace&) = delete;
};

// A premultiplied RGBA picture as FreeType gives it.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<float> rgba; // premultiplied, 0..1
};

// The glyph of `code_point`: a colour font's one bitmap strike, or an outline
// font's glyph at 96 pixels in white. None when the face lacks it.
std::optional<Bitmap> rasterise(FT_Face face, char32_t code_point, bool colour);

// A glyph picture, straight-alpha RGBA, ready to be copied into the atlas.
struct GlyphImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Area-averaged reduction of `src` into a `side` × `side` cell, aspect kept and
// centred, averaged in premultiplied space and returned with straight alpha (as
// the renderer blends).
GlyphImage shrink(const Bitmap& src, int side);

} // namespace kestrane
