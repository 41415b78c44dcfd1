// The window's own drawing helpers shared by every card.
#pragma once

#include "gui/app/colour.h"

#include <imgui.h>

#include <cstdint>
#include <string_view>

namespace kestrane {

struct AppState;

// One colour type for the tables of the app layer and the drawing here.
using Rgb = Colour;

constexpr ImU32 to_u32(Rgb c, std::uint8_t a = 255) {
    return IM_COL32(c.r, c.g, c.b, a);
}
inline ImVec4 to_vec4(Rgb c) {
    return ImGui::ColorConvertU32ToFloat4(to_u32(c));
}

// The program's push key: shadow, face in the accent colour when selected, bevel,
// outline, centred 11-point white text. Returns true on click.
bool coloured_button(const char* text, bool selected, Rgb accent, float width, float height);

// One level row: 11-point label and "N %" value, then a 14-point track the full
// available width that sets the level from the pointer while clicked or dragged.
// Returns true when the level changed in this frame.
bool level_slider(const char* label, std::uint8_t& level, Rgb colour);

// The 11-point bold row above a bar: `label` on the left in light grey, `value`
// right-aligned in `value_colour`. Returns the text's line height.
float label_value_row(const char* label, const char* value, Rgb value_colour);

// A card of the main panel: inner margin 12, corner radius 8, fill (28, 28, 33), 1.5-point border (50, 50,
// 55). As wide as the current item width (the column), as tall as its content. Its end
// notes in the record when the content no longer matched the height.
void begin_card(const char* id);
void end_card(AppState& app);
inline constexpr float kCardPadding = 12.0f;

// The height the card `id` took when last drawn in the current window (a first
// guess before it was ever drawn).
float card_height(const char* id);

// The same area without frame, fill or margin: a row of a column outside any card.
void begin_bare_block(const char* id);
void end_bare_block(AppState& app);

// One of the windows that tile the main viewport (top bar, main panel, status line):
// placed at `pos`, `size` big, square and without border, `padding` inside, filled
// with `background` unless it has none. End it with ImGui::End().
void begin_tiled_window(const char* id, ImVec2 pos, ImVec2 size, ImVec2 padding, ImGuiWindowFlags flags,
                        const Rgb* background);

// The colours the cards share. Light blue: headings and titles (and the EiBi
// spinner, the memories on the scope).
inline constexpr Rgb kCardHeadingColour{100, 200, 255};
inline constexpr Rgb kTextWhite{255, 255, 255};
inline constexpr Rgb kTextGrey{160, 160, 160};    // the quiet texts: off air, stopped, labels
inline constexpr Rgb kSignalGreen{0, 255, 0};     // on air, online, the active VFO
inline constexpr Rgb kMarkerYellow{255, 235, 59}; // the tuned digit, the frequency marker
inline constexpr Rgb kOutlineGrey{30, 30, 35};    // keys and lamps

// A card's 13-point bold heading, light blue unless the card gives its own colour.
void card_heading(const char* text, Rgb colour = kCardHeadingColour);

// True once after a frame in which a card's content no longer matched its height:
// the next frame draws it at its new height.
bool take_card_resized(AppState& app);

} // namespace kestrane
