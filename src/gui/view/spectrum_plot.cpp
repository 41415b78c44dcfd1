/*
 * Draws the scope's spectrum in a rectangle snapped to whole pixels. When the window background is
 * opaque, show_spectrum may return a texture, which is drawn as an image. Otherwise draw_plot
 * draws a grid, the marker and a polyline with ImGui. The "HORS PLAGE" tag and the lost-link veil
 * are drawn over either result, inside one clip rectangle.
 */
#include "spectrum_plot.h"

#include "gui/view/fonts.h"
#include "gui/view/panel_layout.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kestrane {
namespace {

constexpr float kPlotHeight = 80.0f;
// Spectrum bytes map linearly onto the 80-point height: 80 draws 40 points up, and 160 or more
// reaches the top.
constexpr float kFullScale = 160.0f;
constexpr ImU32 kBackground = IM_COL32(10, 12, 10, 255);
constexpr ImU32 kGrid = IM_COL32(25, 30, 25, 255);
// Given as the premultiplied bytes (182, 168, 39, 120).
constexpr ImU32 kCentreMarker = premultiplied_to_straight(182, 168, 39, 120);
constexpr ImU32 kTrace = IM_COL32(0, 230, 118, 255);
constexpr ImU32 kOutOfRange = IM_COL32(255, 150, 50, 255);
constexpr ImU32 kLostVeil = IM_COL32(60, 60, 60, 200);
constexpr ImU32 kLostText = IM_COL32(220, 220, 220, 255);

// The plot drawn by ImGui, when no texture can take the picture.
void draw_plot(ImDrawList* draw, const std::vector<std::uint8_t>& spectrum, ImVec2 min, ImVec2 max,
               std::optional<float> marker) {
    const float width = max.x - min.x;
    draw->AddRectFilled(min, max, kBackground, 4.0f);
    // Nine vertical lines split the width into tenths, and three horizontal ones split the 80
    // points at 20, 40 and 60.
    for (int k = 1; k <= 9; ++k) {
        const float x = min.x + k * width / 10.0f;
        draw->AddLine(ImVec2(x, min.y), ImVec2(x, max.y), kGrid, 1.0f);
    }
    for (int k = 1; k <= 3; ++k) {
        const float y = min.y + k * kPlotHeight / 4.0f;
        draw->AddLine(ImVec2(min.x, y), ImVec2(max.x, y), kGrid, 1.0f);
    }
    if (marker) {
        const float at = std::floor(min.x + width * *marker); // on a whole pixel, as the waterfall's
        draw->AddLine(ImVec2(at, min.y), ImVec2(at, max.y), kCentreMarker, 1.0f);
    }
    if (spectrum.empty()) return;
    // One step per point: the last point lies a step short of the right edge.
    const float step = width / static_cast<float>(spectrum.size());
    // For example, 400 points over 800 pixels give a step of 2, so the last point lies at x = 798.
    std::vector<ImVec2> points(spectrum.size());
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        // A byte of 200 gives 1.25, which is clamped to the top.
        const float level = std::min(spectrum[i] / kFullScale, 1.0f);
        points[i] = ImVec2(min.x + step * static_cast<float>(i), max.y - level * kPlotHeight);
    }
    draw->AddPolyline(points.data(), static_cast<int>(points.size()), kTrace, 0, 1.5f);
}

} // namespace

void draw_spectrum(ScopeState& scope, std::optional<float> marker, bool out_of_range, bool link_lost) {
    // Whole pixels, so the picture lies texel on pixel.
    const float width = std::floor(std::max(0.0f, ImGui::GetContentRegionAvail().x));
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    // The corner is floored too, so the rectangle's edges and the picture's texels fall on pixel
    // boundaries.
    const ImVec2 min(std::floor(cursor.x), std::floor(cursor.y));
    const ImVec2 max(min.x + width, min.y + kPlotHeight);
    // Hover only: no clicks, no drags.
    ImGui::Dummy(ImVec2(width, kPlotHeight));

    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(min, max, true);
    std::optional<int> marker_column;
    // The marker column is in picture pixels. A width of 800 and a marker of 0.5 give column 400,
    // the same column that draw_plot floors to, since min.x is whole.
    if (marker) marker_column = static_cast<int>(std::floor(width * *marker));
    // The window's ground shows in the picture's corners: an opaque picture hides
    // what lies under it, which then need not be drawn.
    const ImVec4 ground = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    // Turns a 0 to 1 channel into a rounded byte: 0.5 gives 128.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    std::optional<unsigned int> picture;
    // With a translucent ground no picture is asked for, so the ImGui plot below is drawn instead.
    if (ground.w >= 1.0f)
        picture = show_spectrum(scope.spectrum_picture, scope.spectrum, static_cast<int>(width),
                                static_cast<int>(kPlotHeight), marker_column,
                                {byte(ground.x), byte(ground.y), byte(ground.z)});
    // The texture handle travels as ImTextureID through an integer cast.
    if (picture)
        draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(*picture)), min, max);
    else
        draw_plot(draw, scope.spectrum, min, max, marker);
    if (out_of_range) {
        ImFont* font = font_at(10.0f);
        const char* text = "HORS PLAGE";
        const float w = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text).x;
        // The tag is right-aligned 6 points in from the right edge and 3 points below the top.
        draw->AddText(font, font->FontSize, ImVec2(max.x - w - 6.0f, min.y + 3.0f), kOutOfRange, text);
    }
    if (link_lost) {
        // The veil goes over whichever picture was drawn, greying it. The text is centred and
        // floored onto whole pixels.
        draw->AddRectFilled(min, max, kLostVeil);
        ImFont* font = font_at(14.0f);
        const char* text = "Liaison perdue";
        const ImVec2 size = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text);
        draw->AddText(
            font, font->FontSize,
            ImVec2(std::floor((min.x + max.x - size.x) * 0.5f), std::floor((min.y + max.y - size.y) * 0.5f)),
            kLostText, text);
    }
    draw->PopClipRect();
}

} // namespace kestrane
