// The MEM. tab of the right column: the memories by category, a click on a row
// recalls it.
#include "fonts.h"
#include "gui/app/frequency_text.h"
#include "gui/app/memory_list.h"
#include "gui/app/memory_recall.h"
#include "memory_rows.h"
#include "panels.h"

#include <imgui.h>

#include <optional>
#include <string>

namespace kestrane {
namespace {

constexpr Rgb kHeading{255, 200, 100};
constexpr Rgb kModeGrey{96, 96, 96};
// Half the gap between a row's text and its top or bottom edge. With a 13-point line, the row is
// 13 + 2 × 3 = 19 points tall.
constexpr float kRowPadding = 3.0f;

// One clickable row: [mode] in grey at size 10, the frequency, the name at size 11.
bool memory_row(const AppState& app, const Memory& memory) {
    const float height = ImGui::GetTextLineHeight() + 2 * kRowPadding;
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + ImGui::GetContentRegionAvail().x, min.y + height);
    // A row outside the visible area submits only a spacer of its size, so the scroll extent stays
    // right, and it reports no click.
    if (!ImGui::IsRectVisible(min, max)) {
        ImGui::Dummy(ImVec2(max.x - min.x, height));
        return false;
    }
    bool hovered = false;
    // The click area is submitted before any painting so that its hover state is known when the
    // ground is painted. The ground is painted before the texts so they lie on top of it.
    const bool clicked = memory_row_area(height, &hovered);
    paint_memory_row(min, max, memory_near(memory.frequency, app.radio.active().hz), hovered, kCardGround,
                     false);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    // Each text is centred on this line using its own font's line height, so the size-10 mode, the
    // frequency and the size-11 name share one middle.
    const float centre = min.y + height * 0.5f;
    float x = min.x + kRowPadding;
    const std::string mode = "[" + std::string(mode_text(memory.mode)) + "]";
    {
        FontScope font(10);
        draw->AddText(ImVec2(x, centre - ImGui::GetTextLineHeight() * 0.5f), to_u32(kModeGrey), mode.c_str());
        // Measured while the size-10 font is still pushed, so the advance matches the width just
        // drawn.
        x += ImGui::CalcTextSize(mode.c_str()).x + gap;
    }
    const std::string frequency = padded_mhz(memory.frequency, 6);
    draw->AddText(ImVec2(x, centre - ImGui::GetTextLineHeight() * 0.5f), to_u32({255, 255, 255}),
                  frequency.c_str());
    x += ImGui::CalcTextSize(frequency.c_str()).x + gap;
    {
        FontScope font(11);
        const std::string name = display_text(memory.name);
        // The clip runs from the name's start to the row's right edge, so a long name is cut there
        // instead of spilling past the row.
        ImGui::PushClipRect(ImVec2(x, min.y), max, true);
        draw->AddText(ImVec2(x, centre - ImGui::GetTextLineHeight() * 0.5f), to_u32({255, 255, 255}),
                      name.c_str());
        ImGui::PopClipRect();
    }
    return clicked;
}

} // namespace

void draw_memory_tab(AppState& app) {
    // With no memories at all, the filter field is not shown either.
    if (app.memories.empty()) {
        ImGui::TextUnformatted("Aucune mémoire.");
        return;
    }
    ImGui::PushID("memories");
    memory_filter_field("##memory_tab_filter", app.memory_tab_filter);
    // Holds a copy of the clicked memory, so the recall below does not read through an index into
    // the list it may refresh.
    std::optional<Memory> clicked;
    const auto groups = group_memories(app.memories, app.memory_tab_filter);
    if (groups.empty()) ImGui::TextUnformatted(kNoMatch);
    for (const MemoryGroup& group : groups) {
        {
            FontScope font(12, true);
            coloured_text(kHeading, display_text(group.category).c_str());
        }
        for (std::size_t row : group.rows) {
            // The row index into app.memories keeps apart the identically labelled "##row" areas
            // of different rows.
            ImGui::PushID(static_cast<int>(row));
            if (memory_row(app, app.memories[row])) clicked = app.memories[row];
            ImGui::PopID();
        }
    }
    ImGui::PopID();
    // After the list: recalling may refresh what the list was drawn from.
    if (clicked)
        recall_memory(app, clicked->frequency, clicked->mode, clicked->is_data, clicked->filter,
                      clicked->preamp);
}

} // namespace kestrane
