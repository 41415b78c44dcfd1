// What a headless frame drew as text: every glyph read back from the frame's
// vertex buffers by its place in the font atlas, joined into runs, so that a
// test can find a label and click at it.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrane::test_support {

// One glyph as drawn: its code point, the font size, where, and its colour.
struct Glyph {
    char32_t code_point;
    float size;
    ImVec2 min, max;
    ImU32 colour;
};

// Glyphs that follow each other on one line of one text.
struct TextRun {
    std::u32string text; // spaces removed
    ImVec2 min, max;
    ImU32 colour; // of its first glyph
    ImVec2 centre() const { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
};

inline std::u32string utf32(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned int c = 0;
        const int n = ImTextCharFromUtf8(&c, utf8.c_str() + i, utf8.c_str() + utf8.size());
        if (n <= 0) break;
        i += static_cast<std::size_t>(n);
        if (c != U' ') out += static_cast<char32_t>(c);
    }
    return out;
}

class DrawnText {
  public:
    // Call once the font atlas is built: where each glyph sits in it.
    void index_atlas() {
        glyph_at_.clear();
        for (ImFont* font : ImGui::GetIO().Fonts->Fonts)
            for (const ImFontGlyph& g : font->Glyphs)
                glyph_at_.emplace(std::make_pair(g.U0, g.V0),
                                  std::make_pair(static_cast<char32_t>(g.Codepoint), font->FontSize));
    }

    // The glyphs of the frame just rendered.
    void read_back() {
        glyphs_.clear();
        const ImDrawData* data = ImGui::GetDrawData();
        for (int l = 0; l < data->CmdListsCount; ++l) {
            const ImDrawList* list = data->CmdLists[l];
            // Shapes are triangles; a glyph is two of them, one quad: indices n,
            // n+1, n+2, n, n+2, n+3. A triangle alone (a check mark, an arrow)
            // moves the search on by three indices.
            for (int i = 0; i + 5 < list->IdxBuffer.Size;) {
                const ImDrawIdx* idx = &list->IdxBuffer[i];
                if (idx[1] != idx[0] + 1 || idx[2] != idx[0] + 2 || idx[3] != idx[0] ||
                    idx[4] != idx[0] + 2 || idx[5] != idx[0] + 3) {
                    i += 3;
                    continue;
                }
                i += 6;
                const ImDrawVert& v0 = list->VtxBuffer[idx[0]];
                const ImDrawVert& v2 = list->VtxBuffer[idx[0] + 2];
                auto found = glyph_at_.find(std::make_pair(v0.uv.x, v0.uv.y));
                if (found == glyph_at_.end()) continue;
                glyphs_.push_back({found->second.first, found->second.second, v0.pos, v2.pos, v0.col});
            }
        }
    }

    const std::vector<Glyph>& glyphs() const { return glyphs_; }

    std::vector<TextRun> runs() const {
        std::vector<TextRun> out;
        const Glyph* last = nullptr;
        for (const Glyph& g : glyphs_) {
            const float mid = (g.min.y + g.max.y) * 0.5f;
            // Kerned pairs (Av, Aj) overlap: a glyph joins when it starts right of the last one's start.
            const bool joins = last && last->size == g.size && g.min.x > last->min.x &&
                               g.min.x - last->max.x < g.size &&
                               std::fabs(mid - (last->min.y + last->max.y) * 0.5f) < g.size * 0.5f;
            if (!joins) out.push_back({{}, g.min, g.max, g.colour});
            TextRun& run = out.back();
            run.text += g.code_point;
            run.min = ImVec2(std::min(run.min.x, g.min.x), std::min(run.min.y, g.min.y));
            run.max = ImVec2(std::max(run.max.x, g.max.x), std::max(run.max.y, g.max.y));
            last = &g;
        }
        return out;
    }

    // Every run holding `label`, top to bottom as drawn.
    std::vector<TextRun> find_all(const std::string& label) const {
        const std::u32string wanted = utf32(label);
        std::vector<TextRun> found;
        for (const TextRun& run : runs())
            if (run.text.find(wanted) != std::u32string::npos) found.push_back(run);
        return found;
    }

    std::optional<TextRun> find(const std::string& label) const {
        auto all = find_all(label);
        if (all.empty()) return std::nullopt;
        return all.front();
    }

    bool drew(char32_t code_point) const {
        return std::any_of(glyphs_.begin(), glyphs_.end(),
                           [code_point](const Glyph& g) { return g.code_point == code_point; });
    }

  private:
    std::map<std::pair<float, float>, std::pair<char32_t, float>> glyph_at_;
    std::vector<Glyph> glyphs_;
};

} // namespace kestrane::test_support
