// Small layout helpers shared by the control cards.
#pragma once

#include "gui/app/colour.h"
#include "widgets.h"

#include <imgui.h>

namespace kestrane {

// Leaves exactly `points` between the item above and the next one.
inline void add_space(float points) {
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + points);
}

// The next item on the same row, `points` to the right of the last one.
inline void next_in_row(float points) {
    ImGui::SameLine(0.0f, points);
}

// Every card's background; what is drawn over it blends into this colour.
inline constexpr Rgb kCardFill{28, 28, 33};

inline void coloured_text(Rgb colour, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(colour));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

// What a premultiplied colour (r, g, b, a) painted over an opaque `below` gives.
constexpr Rgb premultiplied_over(Rgb below, int r, int g, int b, int a) {
    auto mix = [a](int top, int under) {
        const int v = top + under * (255 - a) / 255;
        return static_cast<std::uint8_t>(v > 255 ? 255 : v);
    };
    return {mix(r, below.r), mix(g, below.g), mix(b, below.b)};
}

// Premultiplied bytes for the toolkit, which blends straight alpha: the colour the
// bytes give over black, as translucent as that allows (the very same colour over
// anything when no channel exceeds a, as in a true premultiplied colour). Passed
// as they are, (168, 155, 35, 100) came out (66, 61, 14) over black.
constexpr ImU32 premultiplied_to_straight(int r, int g, int b, int a) {
    int alpha = a;
    for (const int channel : {r, g, b}) alpha = channel > alpha ? channel : alpha;
    if (alpha == 0) return 0;
    auto straight = [alpha](int channel) { return static_cast<ImU32>((channel * 255 + alpha / 2) / alpha); };
    return IM_COL32(straight(r), straight(g), straight(b), static_cast<ImU32>(alpha));
}

} // namespace kestrane
