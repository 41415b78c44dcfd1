#include "fonts.h"
#include "panel_layout.h"
#include "widgets.h"

#include <cmath>
#include <cstring>
#include <string>

namespace kestrane {
namespace {

constexpr float kRounding = 4.0f;
constexpr float kShadowDrop = 1.5f;
constexpr float kPressDrop = 1.0f;
constexpr float kTextSize = 11.0f;

constexpr Rgb kShadow{15, 15, 18};
constexpr Rgb kIdleFace{50, 50, 55};
constexpr Rgb kBevelRest{90, 90, 95};
constexpr Rgb kBevelDown{10, 10, 12};
// The hover lift, premultiplied RGBA(69, 69, 69, 15) over the face. ImGui blends
// straight alpha, which cannot express it, so it is folded into the colours below it.
constexpr Rgb lifted(Rgb c) {
    return premultiplied_over(c, 69, 69, 69, 15);
}

} // namespace

bool coloured_button(const char* text, bool selected, Rgb accent, float width, float height) {
    // "label##id" keeps ids unique without showing the suffix.
    const char* hash = std::strstr(text, "##");
    const std::string label =
        display_text(hash ? std::string_view(text, hash - text) : std::string_view(text));

    // A zero size trips an assertion inside ImGui and a negative one means "the rest of
    // the row" there: a squeezed layout gets a one-point key instead.
    const auto at_least_one = [](float v) { return v >= 1.0f ? v : 1.0f; }; // NaN too
    const bool clicked = ImGui::InvisibleButton(text, ImVec2(at_least_one(width), at_least_one(height)));
    const bool hovered = ImGui::IsItemHovered();
    const bool pressed = ImGui::IsItemActive();
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 area_min = ImGui::GetItemRectMin();
    const ImVec2 area_max = ImGui::GetItemRectMax();

    draw->AddRectFilled(ImVec2(area_min.x, area_min.y + kShadowDrop),
                        ImVec2(area_max.x, area_max.y + kShadowDrop), to_u32(kShadow), kRounding);

    const bool down = selected || pressed;
    const float drop = down ? kPressDrop : 0.0f;
    const ImVec2 face_min(area_min.x, area_min.y + drop);
    const ImVec2 face_max(area_max.x, area_max.y + drop);

    // The hover overlay brightens face, bevel and outline alike; it is folded into their colours.
    const bool lift = !selected && hovered;
    auto shade = [lift](Rgb c) { return to_u32(lift ? lifted(c) : c); };

    draw->AddRectFilled(face_min, face_max, selected ? to_u32(accent) : shade(kIdleFace), kRounding);

    const ImVec2 corner(face_min.x + 1.0f, face_min.y + 1.0f);
    const ImU32 bevel = shade(down ? kBevelDown : kBevelRest);
    const float bevel_width = down ? 1.2f : 1.0f;
    draw->AddLine(corner, ImVec2(face_max.x - 1.0f, corner.y), bevel, bevel_width);
    draw->AddLine(corner, ImVec2(corner.x, face_max.y - 1.0f), bevel, bevel_width);

    draw->AddRect(face_min, face_max, shade(kOutlineGrey), kRounding, 0, 1.0f);

    {
        FontScope font(kTextSize);
        const ImVec2 size = ImGui::CalcTextSize(label.c_str());
        const ImVec2 at((face_min.x + face_max.x - size.x) * 0.5f, (face_min.y + face_max.y - size.y) * 0.5f);
        draw->AddText(ImVec2(std::floor(at.x + 0.5f), std::floor(at.y + 0.5f)), to_u32(kTextWhite),
                      label.c_str());
    }
    return clicked;
}

} // namespace kestrane
