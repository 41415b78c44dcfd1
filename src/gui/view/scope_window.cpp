#include "scope_window.h"
#include "spectrum_annotations.h"
#include "spectrum_plot.h"

#include "fonts.h"
#include "gui/app/scope_controls.h"
#include "panel_layout.h"
#include "scope/palettes.h"
#include "scope/waterfall.h"
#include "widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace kestrane {
namespace {

constexpr const char* kTitle = "Analyseur de Spectre & Waterfall";
constexpr float kWindowWidth = 495.0f;
constexpr Rgb kStreamAccent{211, 47, 47};
constexpr Rgb kLabel{220, 220, 220};
constexpr float kLabelSize = 11.0f;
constexpr float kSliderWidth = 100.0f;
constexpr float kWaterfallBoxHeight = 120.0f;
// Given as the premultiplied bytes (168, 155, 35, 100): about (168, 155, 35) over
// the black waterfall.
constexpr ImU32 kCentreMarker = premultiplied_to_straight(168, 155, 35, 100);

// The two sliders of the colour settings' second row, left to right.
struct ColourSlider {
    const char* label;
    const char* id;
    float ScopeState::*value;
    float min, max;
    const char* format;
    const char* unit;
};
constexpr std::array<ColourSlider, 2> kColourSliders = {{
    {"Seuil de Bruit :", "##waterfall_offset", &ScopeState::waterfall_offset, 0.0f, 150.0f, "%.1f", "dB"},
    {"Contraste :", "##waterfall_gain", &ScopeState::waterfall_gain, 0.5f, 5.0f, "%.2f", "x"},
}};

// The kinds of names on the spectrum, each with its checkbox.
struct NameKind {
    const char* label;
    bool ScopeState::*shown;
};
constexpr std::array<NameKind, 2> kNameKinds = {{
    {"Stations EiBi", &ScopeState::station_names},
    {"Mémoires", &ScopeState::memory_names},
}};

// A thin vertical line with 6 points on either side, in a row.
void row_separator() {
    ImGui::SameLine(0.0f, 6.0f);
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine(0.0f, 6.0f);
}

void label(const char* text) {
    FontScope font(kLabelSize);
    coloured_text(kLabel, text);
}

void draw_control_row(AppState& app) {
    ScopeState& scope = app.scope;
    const StreamButton stream = stream_button(app);
    ImGui::BeginDisabled(!stream.usable);
    if (coloured_button(stream.label, stream.lit, kStreamAccent, 150.0f, 22.0f)) toggle_scope_stream(app);
    ImGui::EndDisabled();
    row_separator();
    {
        FontScope strong(13.0f, true);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Span :");
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(110.0f);
    if (ImGui::BeginCombo("##scope_span_cb", span_selector_text(scope).c_str())) {
        const std::optional<std::uint32_t> shown = shown_span(scope);
        for (const SpanChoice& choice : kSpanChoices) {
            const std::string text(choice.label);
            if (ImGui::Selectable(text.c_str(), choice.span == shown)) choose_span(app, choice.span);
        }
        ImGui::EndCombo();
    }
}

// "Spectre FFT en Temps Réel", and at the right of its line the two kinds of
// names the spectrum can show.
void draw_spectrum_heading(AppState& app) {
    label("Spectre FFT en Temps Réel");
    ScopeState& scope = app.scope;
    const ImGuiStyle& style = ImGui::GetStyle();
    FontScope font(kLabelSize);
    const float box = ImGui::GetFrameHeight();
    float needed = 0.0f;
    for (const NameKind& kind : kNameKinds)
        needed += box + style.ItemInnerSpacing.x + ImGui::CalcTextSize(kind.label).x + style.ItemSpacing.x;
    ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - needed + style.ItemSpacing.x));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x, 1.0f));
    for (std::size_t i = 0; i < kNameKinds.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        ImGui::Checkbox(kNameKinds[i].label, &(scope.*kNameKinds[i].shown));
    }
    ImGui::PopStyleVar();
}

void draw_colour_settings(ScopeState& scope) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Palette :");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(150.0f);
    const std::string current(palette_label(scope.waterfall_palette));
    if (ImGui::BeginCombo("##palette_cb", current.c_str())) {
        const auto shown = static_cast<std::size_t>(palette_of(scope.waterfall_palette));
        for (std::size_t i = 0; i < kPaletteChoices.size(); ++i) {
            const std::string text(kPaletteChoices[i].label);
            // The entry already selected redraws too.
            if (ImGui::Selectable(text.c_str(), i == shown))
                choose_palette(scope, static_cast<std::uint8_t>(i));
        }
        ImGui::EndCombo();
    }

    add_space(4.0f);
    ImGui::AlignTextToFramePadding();
    for (std::size_t i = 0; i < kColourSliders.size(); ++i) {
        const ColourSlider& slider = kColourSliders[i];
        if (i > 0) row_separator();
        ImGui::TextUnformatted(slider.label);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(kSliderWidth);
        // Every change redraws the picture in the same frame. A value typed after
        // Ctrl+click is held to the range too (-500 was stored and saved).
        if (ImGui::SliderFloat(slider.id, &(scope.*slider.value), slider.min, slider.max, slider.format,
                               ImGuiSliderFlags_AlwaysClamp))
            render_waterfall(scope);
        ImGui::SameLine();
        ImGui::TextUnformatted(slider.unit);
    }
}

// The texture scaled into the available width and 120 points, proportions kept;
// a click (not a drag) tunes, and the centre marker is painted over it.
void draw_waterfall_image(AppState& app) {
    const ScopeState& scope = app.scope;
    const float w = static_cast<float>(scope.texture_width);
    const float h = static_cast<float>(scope.texture_height);
    float k = std::min(ImGui::GetContentRegionAvail().x / w, kWaterfallBoxHeight / h);
    if (!std::isfinite(k)) k = 1.0f;
    const ImVec2 size(w * k, h * k);
    if (!(size.x >= 1.0f && size.y >= 1.0f)) return; // no area to show or to click

    const bool released = ImGui::InvisibleButton("##waterfall", size);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The texture is a ring: from its newest row down one whole height, wrapping.
    const float top = waterfall_texture_top(scope);
    draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(*scope.texture)), min, max,
                   ImVec2(0.0f, top), ImVec2(1.0f, top + 1.0f));
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);

    const ImGuiIO& io = ImGui::GetIO();
    const bool dragged = io.MouseDragMaxDistanceSqr[0] > io.MouseDragThreshold * io.MouseDragThreshold;
    if (released && !dragged && ImGui::IsMousePosValid()) tune_by_click(app, min.x, max.x, io.MousePos.x);

    // On a whole pixel: a line between two columns is drawn in both at half its colour.
    if (const std::optional<float> marker = frequency_marker(app)) {
        const float at = std::floor(min.x + (max.x - min.x) * *marker);
        draw->AddLine(ImVec2(at, min.y), ImVec2(at, max.y), kCentreMarker, 1.0f);
    }
}

} // namespace

void draw_scope_window(AppState& app) {
    ScopeState& scope = app.scope;
    // Width fixed, height fitted to the contents each frame (the section opens and closes).
    ImGui::SetNextWindowSize(ImVec2(kWindowWidth, 0.0f), ImGuiCond_Always);
    bool open = scope.show_window;
    if (ImGui::Begin(kTitle, &open, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse)) {
        draw_control_row(app);
        add_space(4.0f);
        if (ImGui::CollapsingHeader("⚙ Réglages Cascade & Couleurs")) draw_colour_settings(scope);
        add_space(6.0f);
        draw_spectrum_heading(app);
        draw_spectrum_names(app);
        draw_spectrum(scope, frequency_marker(app), scope.axis && scope.axis->out_of_range,
                      app.link_loss.has_value());
        draw_frequency_scale(app);
        add_space(6.0f);
        label("Historique Cascade (Waterfall) - Cliquer pour accorder");
        if (scope.texture) draw_waterfall_image(app);
    }
    ImGui::End();
    scope.show_window = open;
}

void draw_scope_tool_window(AppState& app) {
    if (!app.scope.show_window) return;
    upload_waterfall_texture(app.scope, Clock::now());
    draw_scope_window(app);
}

} // namespace kestrane
