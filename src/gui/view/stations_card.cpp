// "STATIONS PROBABLES": the memories and the EiBi stations within 2 kHz of the
// frequency, each broadcast with its time, language and target, the ones on the
// air at the frame's UTC time marked.
#include "fonts.h"
#include "gui/app/actions.h"
#include "gui/app/broadcast_text.h"
#include "gui/app/frequency_text.h"
#include "gui/app/memory_recall.h"
#include "gui/app/web_search.h"
#include "panel_layout.h"
#include "panels.h"
#include "widgets.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>

namespace kestrane {
namespace {

constexpr Rgb kYellow{255, 255, 0};
// The cap on the scrolling list's height, and also its height on the first frame, before any
// height is stored.
constexpr float kListMaxHeight = 280.0f;
constexpr float kRowHeight = 24.0f;
constexpr float kRowGap = 4.0f;
constexpr float kRounding = 4.0f;
constexpr float kInset = 6.0f;

// Premultiplied RGBA fills and frames, each over what lies below it.
struct RowLook {
    std::optional<Rgb> fill;
    std::optional<Rgb> border;
};
// Hover fills lie over the rest fill they replace, and borders over the fill they frame.
constexpr Rgb kHoverFill = premultiplied_over(kCardFill, 56, 56, 56, 10);
constexpr Rgb kMemoryFill = premultiplied_over(kCardFill, 25, 60, 79, 20);
constexpr Rgb kMemoryHover = premultiplied_over(kMemoryFill, 56, 56, 56, 10);
constexpr Rgb kMemoryBorder = premultiplied_over(kMemoryFill, 69, 142, 182, 120);
constexpr Rgb kOnAirFill = premultiplied_over(kCardFill, 15, 53, 17, 45);
constexpr Rgb kOnAirBorder = premultiplied_over(kOnAirFill, 34, 97, 37, 150);

// One run of text in a row, drawn at its own font size.
struct Piece {
    std::string text;
    Rgb colour;
    float size;
};

// Holds the memory by value, so the choice still has its fields after the lists are queried again.
struct RecallMemory {
    Memory memory;
};
struct TuneStation {
    std::uint64_t frequency;
};
using Choice = std::variant<std::monostate, RecallMemory, TuneStation>;

// One row: its frame, the pieces left to right, and "ℹ" at the right. True when
// the row itself was clicked.
bool row(AppState& app, const RowLook& rest, const RowLook& hovered, const Piece* pieces, std::size_t count,
         const std::string& name, std::uint64_t frequency) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::fmax(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImVec2 end(at.x + width, at.y + kRowHeight);
    const std::string info = display_text("ℹ");
    const float info_width = ImGui::CalcTextSize(info.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    // The row's clickable width leaves room for the ℹ button and one inset, and is at least 1
    // point.
    const float row_width = std::fmax(width - info_width - kInset, 1.0f);

    // The button covers the row only up to the ℹ button, so a click on ℹ never counts as a row
    // click.
    const bool clicked = ImGui::InvisibleButton("row", ImVec2(row_width, kRowHeight));
    const RowLook& look = ImGui::IsItemHovered() ? hovered : rest;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (look.fill) draw->AddRectFilled(at, end, to_u32(*look.fill), kRounding);
    if (look.border) draw->AddRect(at, end, to_u32(*look.border), kRounding, 0, 1.0f);

    // Long text is clipped at the row's clickable width, so it never runs under ℹ.
    draw->PushClipRect(at, ImVec2(at.x + row_width, end.y), true);
    float x = at.x + kInset;
    for (std::size_t i = 0; i < count; ++i) {
        ImFont* font = font_at(pieces[i].size);
        const std::string text = display_text(pieces[i].text);
        // Each piece is centred vertically by its own font size; the next piece starts one inset
        // after it.
        const float y = at.y + (kRowHeight - font->FontSize) * 0.5f;
        draw->AddText(font, font->FontSize, ImVec2(x, y), to_u32(pieces[i].colour), text.c_str());
        x += font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text.c_str()).x + kInset;
    }
    draw->PopClipRect();

    ImGui::SetCursorScreenPos(
        ImVec2(end.x - info_width - 2.0f, at.y + (kRowHeight - ImGui::GetFrameHeight()) * 0.5f));
    if (ImGui::Button(info.c_str())) open_web_search(app, name, frequency);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Rechercher la station sur Google");
    ImGui::SetCursorScreenPos(ImVec2(at.x, end.y + kRowGap));
    // The zero-size item at the new cursor lets the child's content extend past the row and its
    // gap.
    ImGui::Dummy(ImVec2(0.0f, 0.0f));
    return clicked;
}

Choice draw_rows(AppState& app, const std::vector<const Memory*>& memories, int hour, int minute) {
    Choice choice;
    // One counter runs across both loops, so no memory row shares an ImGui ID with a station row.
    int id = 0;
    for (const Memory* memory : memories) {
        ImGui::PushID(id++);
        const Piece pieces[] = {{"★ MEM", kCardHeadingColour, 10.0f},
                                {padded_mhz(memory->frequency, 6), kTextWhite, 13.0f},
                                {memory->name, kTextWhite, 11.0f}};
        if (row(app, {kMemoryFill, kMemoryBorder}, {kMemoryHover, kMemoryBorder}, pieces, std::size(pieces),
                memory->name, memory->frequency))
            choice = RecallMemory{*memory};
        ImGui::PopID();
    }
    for (const EibiStation& station : app.eibi_near) {
        ImGui::PushID(id++);
        const bool on_air = is_on_air(station.time, hour, minute);
        const Piece pieces[] = {{on_air ? "●" : "○", on_air ? kSignalGreen : kTextGrey, 10.0f},
                                {"[" + broadcast_text(station) + "]", kYellow, 10.0f},
                                {station.station, on_air ? kTextWhite : kTextGrey, 11.0f}};
        // An on-air station keeps its green frame when hovered. Any other station has no frame
        // until hovered, then takes the plain hover fill.
        const RowLook rest = on_air ? RowLook{kOnAirFill, kOnAirBorder} : RowLook{};
        const RowLook hovered = on_air ? rest : RowLook{kHoverFill, std::nullopt};
        if (row(app, rest, hovered, pieces, std::size(pieces), station.station, station.frequency))
            choice = TuneStation{station.frequency};
        ImGui::PopID();
    }
    return choice;
}

} // namespace

void draw_stations_card(AppState& app, int hour, int minute) {
    char heading[64];
    // snprintf truncates the heading to fit the 64-byte buffer.
    std::snprintf(heading, sizeof heading, "STATIONS PROBABLES (UTC %02d:%02d)", hour, minute);
    card_heading(heading);

    const std::vector<const Memory*> memories = memories_near(app.memories, app.radio.active().hz);
    if (memories.empty() && app.eibi_near.empty()) {
        coloured_text(kTextGrey, "Aucune station à ±2 kHz.");
        return;
    }
    // As tall as the rows were on the last frame, up to 280 points; then it scrolls.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID height_key = ImGui::GetID("stations_height");
    // The stored height is clamped to 1 to 280.
    const float height = std::clamp(storage->GetFloat(height_key, kListMaxHeight), 1.0f, kListMaxHeight);
    Choice choice;
    if (ImGui::BeginChild("stations_scroll", ImVec2(0.0f, height), false)) {
        choice = draw_rows(app, memories, hour, minute);
        // The stored height is saved only while the child is visible. Subtracting ItemSpacing.y
        // drops the spacing added after the last row.
        storage->SetFloat(height_key, ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
    }
    // EndChild is called whatever BeginChild returned, as ImGui requires.
    ImGui::EndChild();

    // Recalling or tuning re-queries the lists just drawn: only now.
    if (const auto* recall = std::get_if<RecallMemory>(&choice)) {
        const Memory& m = recall->memory;
        recall_memory(app, m.frequency, m.mode, m.is_data, m.filter, m.preamp);
    } else if (const auto* tune = std::get_if<TuneStation>(&choice)) {
        // A station is tuned in AM.
        go_to(app, tune->frequency, Mode::Am);
    }
}

} // namespace kestrane
