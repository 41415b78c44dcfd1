// The window's own drawing helpers shared by every card.
#pragma once

#include <imgui.h>

#include <cstdint>

namespace kestrane {

struct Rgb {
    std::uint8_t r, g, b;
};

constexpr ImU32 to_u32(Rgb c, std::uint8_t a = 255) { return IM_COL32(c.r, c.g, c.b, a); }
inline ImVec4 to_vec4(Rgb c) { return ImGui::ColorConvertU32ToFloat4(to_u32(c)); }

// The program's push key: shadow, face in the accent colour when selected, bevel,
// outline, centred 11-point white text. Returns true on click.
bool coloured_button(const char* text, bool selected, Rgb accent, float width, float height);

// A card of the main panel: inner margin 12, corner radius 8, fill (28, 28, 33), 1.5-point border (50, 50, 55).
void begin_card(const char* id);
void end_card();

} // namespace kestrane
