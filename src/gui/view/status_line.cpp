// The status line along the bottom of the window: the last EiBi, link or
// connection text, seen whatever tab is open.
#include "fonts.h"
#include "panel_layout.h"
#include "panels.h"
#include "widgets.h"

#include <imgui.h>

#include <string_view>

namespace kestrane {
namespace {

constexpr const char* kStatusWindow = "##status_line";
constexpr float kPaddingX = 10.0f;
constexpr float kPaddingY = 4.0f;
constexpr float kTextSize = 12.0f;
constexpr Rgb kText{170, 170, 170};
constexpr Rgb kFailure{255, 120, 100};

// Failures stand out: the texts that begin so are the error reports.
constexpr std::string_view kFailurePrefixes[] = {"Erreur", "Liaison", "Impossible"};

bool is_failure(std::string_view text) {
    for (const std::string_view prefix : kFailurePrefixes)
        if (text.starts_with(prefix)) return true;
    return false;
}

} // namespace

float status_line_height() {
    return font_at(kTextSize)->FontSize + 2.0f * kPaddingY;
}

void draw_status_line(AppState& app) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float height = status_line_height();
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse |
        ImGuiWindowFlags_NoFocusOnAppearing;
    begin_tiled_window(kStatusWindow, ImVec2(viewport->Pos.x, viewport->Pos.y + viewport->Size.y - height),
                       ImVec2(viewport->Size.x, height), ImVec2(kPaddingX, kPaddingY), flags,
                       &kMainPanelBackground);
    {
        FontScope font(kTextSize);
        const std::string text = display_text(app.status_line);
        coloured_text(is_failure(app.status_line) ? kFailure : kText, text.c_str());
    }
    ImGui::End();
}

} // namespace kestrane
