#include "spectrum_plot.h"

#include "gui/view/panel_layout.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace kestrane {
namespace {

constexpr float kPlotHeight = 80.0f;
constexpr float kFullScale = 160.0f;
constexpr ImU32 kBackground = IM_COL32(10, 12, 10, 255);
constexpr ImU32 kGrid = IM_COL32(25, 30, 25, 255);
// Given as the premultiplied bytes (182, 168, 39, 120).
constexpr ImU32 kCentreMarker = premultiplied_to_straight(182, 168, 39, 120);
constexpr ImU32 kTrace = IM_COL32(0, 230, 118, 255);

} // namespace

void draw_spectrum(const std::vector<std::uint8_t>& spectrum) {
    const float width = std::max(0.0f, ImGui::GetContentRegionAvail().x);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + width, min.y + kPlotHeight);
    // Hover only: no clicks, no drags.
    ImGui::Dummy(ImVec2(width, kPlotHeight));

    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(min, max, true);
    draw->AddRectFilled(min, max, kBackground, 4.0f);
    for (int k = 1; k <= 9; ++k) {
        const float x = min.x + k * width / 10.0f;
        draw->AddLine(ImVec2(x, min.y), ImVec2(x, max.y), kGrid, 1.0f);
    }
    for (int k = 1; k <= 3; ++k) {
        const float y = min.y + k * kPlotHeight / 4.0f;
        draw->AddLine(ImVec2(min.x, y), ImVec2(max.x, y), kGrid, 1.0f);
    }
    const float centre = std::floor(min.x + width / 2.0f); // on a whole pixel, as the waterfall's
    draw->AddLine(ImVec2(centre, min.y), ImVec2(centre, max.y), kCentreMarker, 1.0f);

    if (!spectrum.empty()) {
        // One step per point: the last point lies a step short of the right edge.
        const float step = width / static_cast<float>(spectrum.size());
        std::vector<ImVec2> points(spectrum.size());
        for (std::size_t i = 0; i < spectrum.size(); ++i) {
            const float level = std::min(spectrum[i] / kFullScale, 1.0f);
            points[i] = ImVec2(min.x + step * static_cast<float>(i), max.y - level * kPlotHeight);
        }
        draw->AddPolyline(points.data(), static_cast<int>(points.size()), kTrace, 0, 1.5f);
    }
    draw->PopClipRect();
}

} // namespace kestrane
