/*
 * Draws the frequency strip under the spectrum over shown_range(app): tick lines with labels from
 * frequency_scale, then a yellow triangle at the active frequency, or an arrow at the strip's edge
 * when that frequency lies outside the range. frequency_marker gives the same position as a
 * fraction for callers, empty when off the range. Everything is drawn on the window's draw list
 * inside a clip rectangle, after a Dummy reserves the strip in the layout.
 */
#include "spectrum_annotations.h"

#include "fonts.h"
#include "gui/app/scope_controls.h"
#include "scope/frequency_scale.h"
#include "widgets.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kestrane {
namespace {

constexpr float kLabelSize = 10.0f;
constexpr float kTickHeight = 4.0f;
constexpr float kLabelGap = 6.0f;
constexpr Rgb kTick{120, 130, 120};
constexpr Rgb kLabel{170, 175, 170};
constexpr float kMarkerSize = 5.0f;

} // namespace

std::optional<float> frequency_marker(const AppState& app) {
    const double f = range_fraction(shown_range(app), static_cast<double>(app.radio.active().hz));
    // Written as a negation so that a NaN fraction is rejected along with values outside 0 to 1.
    if (!(f >= 0.0 && f <= 1.0)) return std::nullopt;
    return static_cast<float>(f);
}

void draw_frequency_scale(const AppState& app) {
    ImFont* font = font_at(kLabelSize);
    const float width = std::max(0.0f, ImGui::GetContentRegionAvail().x);
    const float height = kTickHeight + std::ceil(font->FontSize) + 2.0f;
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, height));
    // The view is copied into a std::string so CalcTextSizeA gets nul-terminated text;
    // frequency_scale uses the same measure to space labels.
    const TextWidth text_width = [font](std::string_view text) {
        const std::string shown(text);
        return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, shown.c_str()).x;
    };

    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(min, ImVec2(min.x + width, min.y + height), true);
    const ScopeRange range = shown_range(app);
    for (const ScaleTick& tick : frequency_scale(range, width, kLabelGap / 2.0f, text_width)) {
        // Flooring and adding 0.5 centres the 1-point line on a pixel, so it stays sharp.
        const float x = std::floor(min.x + tick.x) + 0.5f;
        draw->AddLine(ImVec2(x, min.y), ImVec2(x, min.y + kTickHeight), to_u32(kTick), 1.0f);
        const float w = text_width(tick.label);
        // Shifts a label sideways so it stays wholly inside the strip near either end.
        const float left = std::clamp(x - w / 2.0f, min.x, min.x + width - w);
        draw->AddText(font, font->FontSize, ImVec2(std::floor(left), min.y + kTickHeight), to_u32(kLabel),
                      tick.label.c_str());
    }

    // The operating frequency: a triangle under it, or at the edge it lies beyond.
    const double f = range_fraction(range, static_cast<double>(app.radio.active().hz));
    const float x = min.x + static_cast<float>(std::clamp(f, 0.0, 1.0)) * width;
    if (f >= 0.0 && f <= 1.0) {
        draw->AddTriangleFilled(ImVec2(x, min.y), ImVec2(x - kMarkerSize, min.y + kMarkerSize + 1.0f),
                                ImVec2(x + kMarkerSize, min.y + kMarkerSize + 1.0f), to_u32(kMarkerYellow));
    } else {
        // For an off-range frequency the arrow points outward: with f below 0, out is -1, so the
        // tip sits 1 point inside the left edge and the base 10 points inside.
        const float out = f < 0.0 ? -1.0f : 1.0f;
        const float tip = x - out * 1.0f, base = x - out * (2.0f * kMarkerSize);
        draw->AddTriangleFilled(ImVec2(tip, min.y + kMarkerSize), ImVec2(base, min.y),
                                ImVec2(base, min.y + 2.0f * kMarkerSize), to_u32(kMarkerYellow));
    }
    draw->PopClipRect();
}

} // namespace kestrane
