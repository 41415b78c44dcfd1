#include "panels.h"
#include "widgets.h"

#include <imgui.h>

namespace kestrane {
namespace {

constexpr Rgb kNonInteractiveFill{25, 25, 30};
constexpr Rgb kIdleFill{45, 45, 50};
constexpr Rgb kHoveredFill{58, 58, 64};
constexpr Rgb kActiveFill{70, 70, 78};
constexpr float kWindowRounding = 8.0f;

} // namespace

// The dark theme, set again every frame. The idle fill is the frame behind slider
// tracks, check boxes and fields; the non-interactive fill is the ground of the
// tool windows and popups those widgets sit on.
void apply_style() {
    ImGuiStyle& style = ImGui::GetStyle();
    ImGui::StyleColorsDark(&style);
    style.WindowRounding = kWindowRounding;
    ImVec4* colours = style.Colors;
    colours[ImGuiCol_FrameBg] = to_vec4(kIdleFill);
    colours[ImGuiCol_FrameBgHovered] = to_vec4(kHoveredFill);
    colours[ImGuiCol_FrameBgActive] = to_vec4(kActiveFill);
    colours[ImGuiCol_WindowBg] = to_vec4(kNonInteractiveFill);
    colours[ImGuiCol_PopupBg] = to_vec4(kNonInteractiveFill);
}

} // namespace kestrane
