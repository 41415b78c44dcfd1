// The font atlas: the faces baked at the sizes the window uses, Symbola merged
// into each, and the emoji pictures placed as glyphs of their private-use code points.
#include "fonts.h"

#include "emoji_code_points.h"
#include "system/font_files.h"
#include "font_raster.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

struct PendingGlyph {
    int rect = -1;
    const GlyphImage* image = nullptr;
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
    std::map<int, std::array<std::optional<GlyphImage>, kEmojiCount>> images;
    EmojiMask emoji_ready{};
    bool colour_emoji = false;
};

FontState& state() {
    static FontState s;
    return s;
}

// Emoji cell of a font of `size` pixels: a little under the line height.
int emoji_side(float size) {
    return std::max(6, static_cast<int>(std::lround(size * 0.9f)));
}

// Rasterises every emoji at every size the faces use, once per run: from the
// colour font when present, else from Symbola's outlines (then tinted by the text
// colour like any glyph).
void rasterise_emoji(FontState& s, const FontFiles& files) {
    if (!s.images.empty()) return;
    std::unique_ptr<FtFace> face;
    for (const std::string& path : files.colour_emoji) {
        auto colour = std::make_unique<FtFace>(freetype(), path);
        if (colour->handle && FT_HAS_COLOR(colour->handle)) {
            face = std::move(colour);
            break;
        }
    }
    s.colour_emoji = face != nullptr;
    if (!face) {
        const std::vector<char>* mono = usable_font(files.symbols);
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
        const std::optional<GlyphImage>& image = it->second[i];
        if (!image) continue;
        const int rect = atlas.AddCustomRectFontGlyph(font, static_cast<ImWchar>(emoji_private_code_point(i)),
                                                      image->width, image->height, advance, offset);
        s.pending.push_back({rect, &*image});
    }
}

} // namespace

void load_fonts(ImGuiIO& io, const FontFiles& files) {
    FontState& s = state();
    s.faces.clear();
    s.pending.clear();
    ImFontAtlas& atlas = *io.Fonts;
    s.atlas = &atlas;
    atlas.Clear();
    atlas.FontBuilderIO = ImFontAtlasGetBuilderForStbTruetype();
    atlas.TexPixelsUseColors = true;

    rasterise_emoji(s, files);

    const std::vector<char>* regular = usable_font(files.regular);
    const std::vector<char>* bold = usable_font(files.bold);
    const std::vector<char>* symbols = usable_font(files.symbols);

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

std::string display_text(std::string_view utf8) {
    return emoji_to_private_use(utf8, state().emoji_ready);
}

std::string editable_text(std::string_view utf8) {
    EmojiMask every;
    every.fill(true);
    return emoji_to_private_use(utf8, every);
}

std::string stored_text(std::string_view edited) {
    return private_use_to_emoji(edited);
}

} // namespace kestrane
