// What the manager window's list and the MEM. tab draw alike: the ground of a
// memory row (the proximity highlight or the hover tint) and the click area
// that recalls it.
#pragma once

#include "panel_layout.h"
#include "widgets.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>

namespace kestrane {

// The two grounds the rows lie on: a tool window, and a card of the main panel.
inline constexpr Rgb kToolWindowGround{25, 25, 30};
inline constexpr Rgb kCardGround{28, 28, 33};

// The highlight and the hover tint are premultiplied colours, painted as what
// they give over the row's ground.
inline void paint_memory_row(ImVec2 min, ImVec2 max, bool near, bool hovered, Rgb ground, bool framed) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (near) {
        const Rgb fill = premultiplied_over(ground, 14, 50, 16, 40);
        draw->AddRectFilled(min, max, to_u32(fill), 4.0f);
        if (framed) draw->AddRect(min, max, to_u32(premultiplied_over(fill, 30, 88, 33, 120)), 4.0f, 0, 1.0f);
    } else if (hovered) {
        draw->AddRectFilled(min, max, to_u32(premultiplied_over(ground, 61, 61, 61, 12)), 4.0f);
    }
}

// What a list shows when its filter leaves no memory.
inline constexpr const char* kNoMatch = "Aucune mémoire ne correspond au filtre.";

// The filter above a memory list, as wide as the list.
inline void memory_filter_field(const char* id, std::string& filter) {
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputTextWithHint(id, "Filtrer : nom, catégorie ou fréquence", &filter);
}

// An invisible full-width click area of `height` at the cursor; the row's own
// buttons, drawn after it, take the clicks over them. True when clicked.
inline bool memory_row_area(float height, bool* hovered) {
    ImGui::PushStyleColor(ImGuiCol_Header, 0);
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, 0);
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, 0);
    const bool clicked =
        ImGui::Selectable("##row", false, ImGuiSelectableFlags_AllowItemOverlap, ImVec2(0.0f, height));
    ImGui::PopStyleColor(3);
    *hovered = ImGui::IsItemHovered();
    return clicked;
}

} // namespace kestrane
