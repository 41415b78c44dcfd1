#include "fonts.h"

#include "system/font_files.h"

#include <imgui_internal.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kestrane {
namespace {

// Every size the window draws text at; the first one is the default font.
struct FaceSpec {
    float size;
    bool bold;
};
constexpr FaceSpec kFaces[] = {{13, false}, {10, false}, {11, false}, {12, false}, {22, false},
                               {36, false}, {10, true},  {11, true},  {12, true},  {13, true}};

// Latin with French and its extended letters (œ), dashes, quotes, ellipsis, €, ™,
// arrows, and the symbols the window shows; U+FE0F is zero-width in DejaVu Sans.
// Symbola is merged with the same ranges and only fills what DejaVu Sans lacks
// (⏻ ➕ ➖ ⏰).
constexpr ImWchar kGlyphRanges[] = {
    0x0020, 0x017F, 0x2010, 0x2027, 0x2030, 0x203A, 0x20AC, 0x20AC, 0x2122, 0x2122, 0x2139, 0x2139, 0x2190,
    0x2193, 0x23F0, 0x23F0, 0x23FB, 0x23FB, 0x25CB, 0x25CB, 0x25CF, 0x25CF, 0x2605, 0x2605, 0x2699, 0x2699,
    0x2708, 0x2708, 0x270F, 0x270F, 0x2795, 0x2796, 0xFE0F, 0xFE0F, 0xFFFD, 0xFFFD, 0,
};

// Emoji above U+FFFF, each drawn through the private-use code point kFirstPrivate + index.
constexpr char32_t kEmoji[] = {U'\U0001F534', U'\U0001F4FB', U'\U0001F5D1', U'\U0001F4E5', U'\U0001F50D'};
constexpr char32_t kFirstPrivate = 0xE000;
constexpr std::size_t kEmojiCount = std::size(kEmoji);

// An emoji glyph, straight-alpha RGBA, ready to be copied into the atlas.
struct EmojiImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

struct PendingGlyph {
    int rect = -1;
    const EmojiImage* image = nullptr;
};

struct BakedFace {
    float size;
    bool bold;
    ImFont* font;
};

struct FontState {
    ImFontAtlas* atlas = nullptr;
    std::vector<BakedFace> faces;
    std::vector<PendingGlyph> pending;
    // Per pixel size, one image per emoji (absent when it could not be rasterised).
    std::map<int, std::array<std::optional<EmojiImage>, kEmojiCount>> images;
    std::array<bool, kEmojiCount> emoji_ready{};
    bool colour_emoji = false;
};

FontState& state() {
    static FontState s;
    return s;
}

// Font files stay loaded for the whole run: the atlas reads them when it builds,
// and a later atlas (a new context) reuses them.
const std::vector<char>* file_data(const std::string& path) {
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

struct FtFace {
    FT_Face handle = nullptr;
    FtFace(FT_Library library, const std::vector<char>& data) {
        if (!library) return;
        if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data.data()),
                               static_cast<FT_Long>(data.size()), 0, &handle) != 0)
            handle = nullptr;
    }
    // Read from the file as needed (the colour emoji font is large).
    FtFace(FT_Library library, const std::string& path) {
        if (!library) return;
        if (FT_New_Face(library, path.c_str(), 0, &handle) != 0) handle = nullptr;
    }
    ~FtFace() {
        if (handle) FT_Done_Face(handle);
    }
    FtFace(const FtFace&) = delete;
    FtFace& operator=(const FtFace&) = delete;
};

FT_Library freetype() {
    static FtLibrary library;
    return library.handle;
}

// The first file FreeType opens as a font; the stock builder would assert on anything else.
const std::vector<char>* usable_font(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        const std::vector<char>* data = file_data(path);
        if (!data) continue;
        FtFace face(freetype(), *data);
        if (face.handle) return data;
    }
    return nullptr;
}

// A premultiplied RGBA picture as FreeType gives it.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<float> rgba; // premultiplied, 0..1
};

std::optional<Bitmap> rasterise(FT_Face face, char32_t code_point, bool colour) {
    const FT_UInt index = FT_Get_Char_Index(face, code_point);
    if (index == 0) return std::nullopt;
    if (colour) {
        // Noto Color Emoji is a bitmap font: its one strike, scaled down below.
        if (face->num_fixed_sizes < 1 || FT_Select_Size(face, 0) != 0) return std::nullopt;
        if (FT_Load_Glyph(face, index, FT_LOAD_COLOR) != 0) return std::nullopt;
    } else {
        if (FT_Set_Pixel_Sizes(face, 0, 96) != 0) return std::nullopt;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) return std::nullopt;
    }
    const FT_Bitmap& bm = face->glyph->bitmap;
    if (bm.width == 0 || bm.rows == 0) return std::nullopt;
    Bitmap out;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < out.width; ++x) {
            float* px = &out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4];
            if (bm.pixel_mode == FT_PIXEL_MODE_BGRA) {
                px[0] = row[x * 4 + 2] / 255.0f;
                px[1] = row[x * 4 + 1] / 255.0f;
                px[2] = row[x * 4 + 0] / 255.0f;
                px[3] = row[x * 4 + 3] / 255.0f;
            } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                const float a = row[x] / 255.0f;
                px[0] = px[1] = px[2] = px[3] = a; // white, premultiplied
            } else {
                return std::nullopt;
            }
        }
    }
    return out;
}

// Area-averaged reduction of `src` into a `side` × `side` cell, aspect kept and
// centred, averaged in premultiplied space and returned with straight alpha (as
// the renderer blends).
EmojiImage shrink(const Bitmap& src, int side) {
    EmojiImage out;
    out.width = out.height = side;
    out.rgba.assign(static_cast<std::size_t>(side) * side * 4, 0);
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
            const float area = scale * scale;
            const float a = std::clamp(sum[3] / area, 0.0f, 1.0f);
            std::uint8_t* o = &out.rgba[(static_cast<std::size_t>(dy) * side + dx) * 4];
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

// Emoji cell of a font of `size` pixels: a little under the line height.
int emoji_side(float size) {
    return std::max(6, static_cast<int>(std::lround(size * 0.9f)));
}

// Rasterises every emoji at every size the faces use, once per run: from the
// colour font when present, else from Symbola's outlines (then tinted by the text
// colour like any glyph).
void rasterise_emoji(FontState& s) {
    if (!s.images.empty()) return;
    std::unique_ptr<FtFace> face;
    for (const std::string& path : font_files().colour_emoji) {
        auto colour = std::make_unique<FtFace>(freetype(), path);
        if (colour->handle && FT_HAS_COLOR(colour->handle)) {
            face = std::move(colour);
            break;
        }
    }
    s.colour_emoji = face != nullptr;
    if (!face) {
        const std::vector<char>* mono = usable_font(font_files().symbols);
        if (!mono) return;
        face = std::make_unique<FtFace>(freetype(), *mono);
        if (!face->handle) return;
    }

    std::array<std::optional<Bitmap>, kEmojiCount> sources;
    for (std::size_t i = 0; i < kEmojiCount; ++i)
        sources[i] = rasterise(face->handle, kEmoji[i], s.colour_emoji);

    for (const FaceSpec& baked : kFaces) {
        const int side = emoji_side(baked.size);
        auto [it, inserted] = s.images.try_emplace(side);
        if (!inserted) continue;
        for (std::size_t i = 0; i < kEmojiCount; ++i)
            if (sources[i]) it->second[i] = shrink(*sources[i], side);
    }
    for (std::size_t i = 0; i < kEmojiCount; ++i) s.emoji_ready[i] = sources[i].has_value();
}

void add_emoji_glyphs(FontState& s, ImFontAtlas& atlas, ImFont* font, float size) {
    const int side = emoji_side(size);
    auto it = s.images.find(side);
    if (it == s.images.end()) return;
    const float advance = static_cast<float>(side) + std::round(size * 0.12f);
    const ImVec2 offset(std::round(size * 0.05f), std::round((size - side) * 0.6f));
    for (std::size_t i = 0; i < kEmojiCount; ++i) {
        const std::optional<EmojiImage>& image = it->second[i];
        if (!image) continue;
        const int rect = atlas.AddCustomRectFontGlyph(font, static_cast<ImWchar>(kFirstPrivate + i),
                                                      image->width, image->height, advance, offset);
        s.pending.push_back({rect, &*image});
    }
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

void load_fonts(ImGuiIO& io) {
    FontState& s = state();
    s.faces.clear();
    s.pending.clear();
    ImFontAtlas& atlas = *io.Fonts;
    s.atlas = &atlas;
    atlas.Clear();
    atlas.FontBuilderIO = ImFontAtlasGetBuilderForStbTruetype();
    atlas.TexPixelsUseColors = true;

    rasterise_emoji(s);

    const std::vector<char>* regular = usable_font(font_files().regular);
    const std::vector<char>* bold = usable_font(font_files().bold);
    const std::vector<char>* symbols = usable_font(font_files().symbols);

    for (const FaceSpec& baked : kFaces) {
        const std::vector<char>* data = baked.bold && bold ? bold : regular;
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;
        // Large digits need no horizontal oversampling; small text keeps it crisp.
        config.OversampleH = baked.size >= 20 ? 1 : 2;
        config.OversampleV = 1;
        ImFont* font = nullptr;
        if (data) {
            font = atlas.AddFontFromMemoryTTF(const_cast<char*>(data->data()), static_cast<int>(data->size()),
                                              baked.size, &config, kGlyphRanges);
        } else {
            // No DejaVu Sans: the built-in font, scaled; accents still show (Latin-1).
            config.SizePixels = baked.size;
            font = atlas.AddFontDefault(&config);
        }
        if (symbols) {
            ImFontConfig merge;
            merge.FontDataOwnedByAtlas = false;
            merge.MergeMode = true;
            merge.OversampleH = config.OversampleH;
            merge.OversampleV = 1;
            atlas.AddFontFromMemoryTTF(const_cast<char*>(symbols->data()), static_cast<int>(symbols->size()),
                                       baked.size, &merge, kGlyphRanges);
        }
        if (!font) continue;
        add_emoji_glyphs(s, atlas, font, baked.size);
        s.faces.push_back({baked.size, baked.bold && bold != nullptr, font});
    }
    if (!s.faces.empty()) io.FontDefault = s.faces.front().font;
}

void finish_font_atlas(ImGuiIO& io) {
    FontState& s = state();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    if (s.atlas != io.Fonts || !pixels) return;
    for (const PendingGlyph& glyph : s.pending) {
        const ImFontAtlasCustomRect* rect = io.Fonts->GetCustomRectByIndex(glyph.rect);
        if (!rect->IsPacked() || !glyph.image) continue;
        for (int y = 0; y < glyph.image->height && rect->Y + y < height; ++y) {
            std::uint8_t* dst = pixels + (static_cast<std::size_t>(rect->Y + y) * width + rect->X) * 4;
            const std::uint8_t* src =
                glyph.image->rgba.data() + static_cast<std::size_t>(y) * glyph.image->width * 4;
            std::copy(src, src + static_cast<std::size_t>(std::min(glyph.image->width, width - rect->X)) * 4,
                      dst);
        }
        // A colour emoji keeps its own colours; a monochrome one follows the text colour.
        if (s.colour_emoji && rect->Font)
            if (const ImFontGlyph* g = rect->Font->FindGlyphNoFallback(static_cast<ImWchar>(rect->GlyphID)))
                const_cast<ImFontGlyph*>(g)->Colored = 1;
    }
    s.pending.clear();
}

ImFont* font_at(float size, bool bold) {
    const FontState& s = state();
    if (!ImGui::GetCurrentContext() || s.faces.empty() || ImGui::GetIO().Fonts != s.atlas) return nullptr;
    const BakedFace* best = nullptr;
    float best_distance = 0;
    for (const BakedFace& face : s.faces) {
        // A bold face of the size beats a regular one; then the nearest size.
        const float distance = std::fabs(face.size - size) + (face.bold == bold ? 0.0f : 0.5f);
        if (!best || distance < best_distance) {
            best = &face;
            best_distance = distance;
        }
    }
    return best ? best->font : nullptr;
}

FontScope::FontScope(float size, bool bold) {
    ImGui::PushFont(font_at(size, bold));
}
FontScope::~FontScope() {
    ImGui::PopFont();
}

namespace {

// The text with each emoji of kEmoji replaced by its private-use code point;
// `only_drawable` keeps the emoji that could not be rasterised.
std::string substitute_emoji(std::string_view utf8, bool only_drawable) {
    const FontState& s = state();
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // Only four-byte sequences can be emoji above U+FFFF; the rest is copied as is.
        if ((lead & 0xF8) == 0xF0 && i + 4 <= utf8.size()) {
            const auto b1 = static_cast<unsigned char>(utf8[i + 1]);
            const auto b2 = static_cast<unsigned char>(utf8[i + 2]);
            const auto b3 = static_cast<unsigned char>(utf8[i + 3]);
            if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80 && (b3 & 0xC0) == 0x80) {
                const char32_t cp = (static_cast<char32_t>(lead & 0x07) << 18) |
                                    (static_cast<char32_t>(b1 & 0x3F) << 12) |
                                    (static_cast<char32_t>(b2 & 0x3F) << 6) | (b3 & 0x3F);
                const auto* found = std::find(std::begin(kEmoji), std::end(kEmoji), cp);
                const auto index = static_cast<std::size_t>(found - kEmoji);
                if (found != std::end(kEmoji) && (!only_drawable || s.emoji_ready[index])) {
                    append_utf8(out, kFirstPrivate + static_cast<char32_t>(index));
                    i += 4;
                    continue;
                }
            }
        }
        out += utf8[i];
        ++i;
    }
    return out;
}

} // namespace

std::string display_text(std::string_view utf8) {
    return substitute_emoji(utf8, true);
}

std::string editable_text(std::string_view utf8) {
    return substitute_emoji(utf8, false);
}

std::string stored_text(std::string_view edited) {
    std::string out;
    out.reserve(edited.size());
    std::size_t i = 0;
    while (i < edited.size()) {
        // The private-use code points are three-byte sequences EE 80 80 onwards.
        if (i + 3 <= edited.size() && static_cast<unsigned char>(edited[i]) == 0xEE &&
            static_cast<unsigned char>(edited[i + 1]) == 0x80) {
            const auto low = static_cast<unsigned char>(edited[i + 2]);
            const std::size_t index = low - 0x80u;
            if (low >= 0x80 && index < kEmojiCount) {
                append_utf8(out, kEmoji[index]);
                i += 3;
                continue;
            }
        }
        out += edited[i];
        ++i;
    }
    return out;
}

} // namespace kestrane
