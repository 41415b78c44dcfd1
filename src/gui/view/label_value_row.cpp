/*
 * Draws a label in light grey at the left and a value right-aligned in its own colour, both in the
 * 11-point bold font, only on the draw list, and returns the line height for the caller's layout.
 */
#include "fonts.h"
#include "widgets.h"

#include <imgui.h>

namespace kestrane {

namespace {
constexpr Rgb kLabelGrey{220, 220, 220};
}

float label_value_row(const char* label, const char* value, Rgb value_colour) {
    FontScope font(11, true);
    const ImVec2 row = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddText(row, to_u32(kLabelGrey), label);
    draw->AddText(ImVec2(row.x + width - ImGui::CalcTextSize(value).x, row.y), to_u32(value_colour), value);
    return ImGui::GetTextLineHeight();
}

} // namespace kestrane
