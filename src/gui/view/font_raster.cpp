/*
 * FreeType loading and pixel work for the font atlas. file_data keeps each file's bytes for the
 * run, and usable_font returns the first of those that FreeType opens as a face. Every FtFace is
 * built on the one library handle from freetype(). rasterise turns one glyph into premultiplied
 * float RGBA, which shrink then reduces to a square straight-alpha byte cell.
 */
#include "font_raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>

namespace kestrane {
namespace {

// A null handle after a failed init makes each FtFace constructor return early with a null face.
struct FtLibrary {
    FT_Library handle = nullptr;
    FtLibrary() {
        if (FT_Init_FreeType(&handle) != 0) handle = nullptr;
    }
    ~FtLibrary() {
        if (handle) FT_Done_FreeType(handle);
    }
    FtLibrary(const FtLibrary&) = delete;
    FtLibrary& operator=(const FtLibrary&) = delete;
};

} // namespace

const std::vector<char>* file_data(const std::string& path) {
    // A failed or empty read is stored as an empty entry, so the path is not read again. The
    // returned pointers stay valid because std::map nodes never move.
    static std::map<std::string, std::optional<std::vector<char>>> cache;
    auto [it, inserted] = cache.try_emplace(path);
    if (inserted) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!bytes.empty()) it->second = std::move(bytes);
        }
    }
    return it->second ? &*it->second : nullptr;
}

const std::vector<char>* usable_font(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        const std::vector<char>* data = file_data(path);
        if (!data) continue;
        // The face only tests that the bytes parse and is closed at the end of each pass; the
        // cached bytes are returned.
        FtFace face(freetype(), *data);
        if (face.handle) return data;
    }
    return nullptr;
}

FtFace::FtFace(FT_Library library, const std::vector<char>& data) {
    if (!library) return;
    // FreeType reads a memory face in place, so the bytes must outlive the face; the cache in
    // file_data keeps them for the run.
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data.data()),
                           static_cast<FT_Long>(data.size()), 0, &handle) != 0)
        handle = nullptr;
}

FtFace::FtFace(FT_Library library, const std::string& path) {
    if (!library) return;
    if (FT_New_Face(library, path.c_str(), 0, &handle) != 0) handle = nullptr;
}

FtFace::~FtFace() {
    if (handle) FT_Done_Face(handle);
}

// A function-local static, built on the first call and shared by every later one.
FT_Library freetype() {
    static FtLibrary library;
    return library.handle;
}

std::optional<Bitmap> rasterise(FT_Face face, char32_t code_point, bool colour) {
    const FT_UInt index = FT_Get_Char_Index(face, code_point);
    // FreeType returns index 0 when the face has no glyph for the code point.
    if (index == 0) return std::nullopt;
    if (colour) {
        // Noto Color Emoji is a bitmap font: its one strike, scaled down below.
        if (face->num_fixed_sizes < 1 || FT_Select_Size(face, 0) != 0) return std::nullopt;
        // FT_LOAD_COLOR yields a BGRA bitmap from the colour strike.
        if (FT_Load_Glyph(face, index, FT_LOAD_COLOR) != 0) return std::nullopt;
    } else {
        // A height of 96 pixels, with width 0 meaning the same as the height.
        if (FT_Set_Pixel_Sizes(face, 0, 96) != 0) return std::nullopt;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) return std::nullopt;
    }
    const FT_Bitmap& bm = face->glyph->bitmap;
    // An empty glyph, such as whitespace, gives no picture.
    if (bm.width == 0 || bm.rows == 0) return std::nullopt;
    Bitmap out;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < out.width; ++x) {
            float* px = &out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4];
            // FreeType's BGRA bitmaps are already premultiplied, so the channels are only
            // reordered to RGBA.
            if (bm.pixel_mode == FT_PIXEL_MODE_BGRA) {
                px[0] = row[x * 4 + 2] / 255.0f;
                px[1] = row[x * 4 + 1] / 255.0f;
                px[2] = row[x * 4 + 0] / 255.0f;
                px[3] = row[x * 4 + 3] / 255.0f;
            } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                const float a = row[x] / 255.0f;
                px[0] = px[1] = px[2] = px[3] = a; // white, premultiplied
            } else {
                // Any other pixel mode, such as one-bit mono, yields no picture.
                return std::nullopt;
            }
        }
    }
    return out;
}

GlyphImage shrink(const Bitmap& src, int side) {
    GlyphImage out;
    out.width = out.height = side;
    out.rgba.assign(static_cast<std::size_t>(side) * side * 4, 0);
    // Source pixels per cell pixel, along the longer side. A 136×128 source into a 12-pixel cell
    // gives scale 11.33; off_x is 0, and off_y is (12 − 128 / 11.33) / 2 ≈ 0.35, which centres the
    // shorter side.
    const float scale = static_cast<float>(std::max(src.width, src.height)) / static_cast<float>(side);
    const float off_x = (static_cast<float>(side) - src.width / scale) * 0.5f;
    const float off_y = (static_cast<float>(side) - src.height / scale) * 0.5f;
    for (int dy = 0; dy < side; ++dy) {
        for (int dx = 0; dx < side; ++dx) {
            // The destination pixel's footprint in source pixels.
            const float x0 = (dx - off_x) * scale, x1 = (dx + 1 - off_x) * scale;
            const float y0 = (dy - off_y) * scale, y1 = (dy + 1 - off_y) * scale;
            float sum[4] = {0, 0, 0, 0};
            for (int sy = std::max(0, static_cast<int>(std::floor(y0)));
                 sy < std::min(src.height, static_cast<int>(std::ceil(y1))); ++sy) {
                // wy is how much of source row sy lies inside the footprint; edge rows count only
                // partly.
                const float wy = std::min(y1, sy + 1.0f) - std::max(y0, static_cast<float>(sy));
                if (wy <= 0) continue;
                for (int sx = std::max(0, static_cast<int>(std::floor(x0)));
                     sx < std::min(src.width, static_cast<int>(std::ceil(x1))); ++sx) {
                    const float wx = std::min(x1, sx + 1.0f) - std::max(x0, static_cast<float>(sx));
                    if (wx <= 0) continue;
                    const float* p = &src.rgba[(static_cast<std::size_t>(sy) * src.width + sx) * 4];
                    for (int c = 0; c < 4; ++c) sum[c] += p[c] * wx * wy;
                }
            }
            // The sum is divided by the whole footprint, so any part that falls outside the source
            // counts as transparent.
            const float area = scale * scale;
            const float a = std::clamp(sum[3] / area, 0.0f, 1.0f);
            std::uint8_t* o = &out.rgba[(static_cast<std::size_t>(dy) * side + dx) * 4];
            // Colour is divided by alpha to go back to straight alpha; a fully transparent pixel
            // keeps the zeros from assign.
            if (a > 0.0f) {
                for (int c = 0; c < 3; ++c)
                    o[c] = static_cast<std::uint8_t>(
                        std::lround(std::clamp(sum[c] / area / a, 0.0f, 1.0f) * 255.0f));
            }
            o[3] = static_cast<std::uint8_t>(std::lround(a * 255.0f));
        }
    }
    return out;
}

} // namespace kestrane
