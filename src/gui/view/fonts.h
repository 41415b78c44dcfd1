// Fonts of the window: DejaVu Sans with Symbola merged for the symbols, baked at
// the sizes the window uses (font_atlas.cpp), and colour emoji above U+FFFF drawn
// through private-use code points (emoji_code_points.h).
#pragma once

#include "system/font_files.h"

#include <imgui.h>

#include <string>
#include <string_view>

namespace kestrane {

// Builds the font atlas into io.Fonts from the system's font files; falls back to
// ImGui's default font when they are missing. Call before the atlas is built.
void load_fonts(ImGuiIO& io, const FontFiles& files = font_files());

// The baked font nearest to `size` points (regular or bold). Never null once load_fonts ran.
ImFont* font_at(float size, bool bold = false);

// RAII push/pop of font_at(size, bold).
struct FontScope {
    explicit FontScope(float size, bool bold = false);
    ~FontScope();
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;
};

// The text as drawn: every emoji above U+FFFF replaced by its private-use glyph.
// Stored texts keep their real code points; call this only when drawing.
std::string display_text(std::string_view utf8);

// The text for an editable field: every known emoji as its private-use code
// point (whether or not it could be drawn), so that an edit keeps it; stored_text
// turns an edited field back into the text to store.
std::string editable_text(std::string_view utf8);
std::string stored_text(std::string_view edited);

// After the atlas texture data exists: copies the rasterised emoji into it.
void finish_font_atlas(ImGuiIO& io);

} // namespace kestrane
