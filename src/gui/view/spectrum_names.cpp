/*
 * Draws the strip of station and memory names above the scope's spectrum and lets the pointer pick
 * one. draw_spectrum_names reserves the strip as one invisible button. It has refresh_scope_names
 * place the entries for the current width, measured with the strip's own font. It then draws a
 * tick for each placed entry and a label for each entry given a row. On hover it finds the label
 * under the pointer, or else the nearest tick, shows the matching entries in a tooltip, and tunes
 * there on a click.
 */
#include "spectrum_annotations.h"

#include "fonts.h"
#include "gui/app/scope_names.h"
#include "widgets.h"

#include <imgui.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <optional>

namespace kestrane {
namespace {

constexpr float kNameSize = 11.0f;
constexpr float kTickHeight = 6.0f;
constexpr float kTickReach = 3.0f; // a bare tick is hovered this close
// As in "STATIONS PROBABLES": the green of a station on the air, the blue of "★ MEM".
constexpr Rgb kDetailColour{200, 200, 200};

// The font size rounded up, plus 2 points between rows: a font size of 11 gives rows 13 high.
float row_height(const ImFont* font) {
    return std::ceil(font->FontSize) + 2.0f;
}

// The name under the pointer: a label it is on, else a tick it is close to.
const PlacedName* hovered_name(const ScopeNames& names, ImVec2 min, float bottom, float row_h, ImVec2 mouse) {
    for (const PlacedName& p : names.placed) {
        // A negative row means the name has a tick but no label, so only the tick pass below can
        // find it.
        if (p.row < 0) continue;
        // Rows stack upward from just above the ticks: with bottom 100 and a row height of 13, row
        // 0 spans 81 to 94 and row 1 spans 68 to 81.
        const float top = bottom - kTickHeight - static_cast<float>(p.row + 1) * row_h;
        if (mouse.x >= min.x + p.left && mouse.x <= min.x + p.left + p.width && mouse.y >= top &&
            mouse.y < top + row_h)
            return &p;
    }
    // Every placed name counts here, labelled or not. A strict comparison keeps the first of two
    // ticks at the same distance.
    const PlacedName* nearest = nullptr;
    for (const PlacedName& p : names.placed) {
        const float distance = std::fabs(mouse.x - (min.x + p.tick_x));
        if (distance <= kTickReach && (!nearest || distance < std::fabs(mouse.x - (min.x + nearest->tick_x))))
            nearest = &p;
    }
    return nearest;
}

// Every entry the hovered name stands for: those at its frequency under its name
// (a label), or all at its frequency (a bare tick).
void draw_tooltip(const ScopeNames& names, const PlacedName& hovered) {
    const ScopeName& first = names.entries[hovered.entry];
    ImGui::BeginTooltip();
    // A separator goes between entries, never before the first.
    bool separated = false;
    for (const ScopeName& e : names.entries) {
        if (e.frequency != first.frequency || (hovered.row >= 0 && e.name != first.name)) continue;
        if (separated) ImGui::Separator();
        separated = true;
        const std::vector<std::string> lines = name_details(e);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The first line is the heading, blue for a memory and green for a station; every
            // later line is a grey detail.
            const Rgb colour = i > 0 ? kDetailColour : e.memory ? kCardHeadingColour : kSignalGreen;
            ImGui::PushStyleColor(ImGuiCol_Text, to_u32(colour));
            ImGui::TextUnformatted(display_text(lines[i]).c_str());
            ImGui::PopStyleColor();
        }
    }
    ImGui::EndTooltip();
}

} // namespace

void draw_spectrum_names(AppState& app) {
    if (!app.scope.station_names && !app.scope.memory_names) return;
    ImFont* font = font_at(kNameSize);
    const float row_h = row_height(font);
    // The button gets at least 1 point of width, since ImGui's invisible button takes no zero
    // size.
    const float width = std::max(0.0f, ImGui::GetContentRegionAvail().x);
    const float height = static_cast<float>(kScopeNameRows) * row_h + kTickHeight;
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float bottom = min.y + height;
    const bool clicked = ImGui::InvisibleButton("##scope_names", ImVec2(std::max(width, 1.0f), height));
    const bool hovered = ImGui::IsItemHovered();

    // Measures the text as display_text shows it, at the strip's font size, so the placement
    // matches what AddText draws below.
    const TextWidth text_width = [font](std::string_view text) {
        const std::string shown = display_text(text);
        return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, shown.c_str()).x;
    };
    // Must come before names are read: it fills app.scope_names for this width and this moment.
    refresh_scope_names(app, std::chrono::system_clock::now(), width, text_width);

    const ScopeNames& names = app.scope_names;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Keeps labels that reach past either end inside the strip.
    draw->PushClipRect(min, ImVec2(min.x + width, bottom), true);
    for (const PlacedName& p : names.placed) {
        const ImU32 colour = to_u32(names.entries[p.entry].memory ? kCardHeadingColour : kSignalGreen);
        // Flooring and then adding half a pixel centres the 1-point line on a pixel column, so it
        // stays sharp.
        const float x = std::floor(min.x + p.tick_x) + 0.5f;
        draw->AddLine(ImVec2(x, bottom - kTickHeight), ImVec2(x, bottom), colour, 1.0f);
        if (p.row < 0) continue;
        // One point below the row's top, so the text sits inside its row.
        const float y = bottom - kTickHeight - static_cast<float>(p.row + 1) * row_h + 1.0f;
        const std::string text = display_text(p.text);
        draw->AddText(font, font->FontSize, ImVec2(std::floor(min.x + p.left), y), colour, text.c_str());
    }
    draw->PopClipRect();

    if (!hovered || !ImGui::IsMousePosValid()) return;
    const PlacedName* under = hovered_name(names, min, bottom, row_h, ImGui::GetIO().MousePos);
    if (!under) return;
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    draw_tooltip(names, *under);
    if (clicked) {
        // A copy, not a reference into names.entries, which tune_to_name's refresh can replace.
        const ScopeName chosen = names.entries[under->entry]; // tuning gathers the names anew
        tune_to_name(app, chosen);
    }
}

} // namespace kestrane
