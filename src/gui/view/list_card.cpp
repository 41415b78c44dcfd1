#include "gui/app/bands.h"
#include "panel_layout.h"
#include "panels.h"

#include <algorithm>
#include <string>

namespace kestrane {

namespace {

constexpr float kListMaxHeight = 240.0f;
constexpr float kButtonHeight = 22.0f;

// One row of band buttons: `count` bands from `first`, each as wide as the
// row allows less a trim that leaves room for the rounded keys.
struct BandRow {
    std::size_t first;
    std::size_t count;
    float trim;
};

constexpr BandRow kAmateurRows[] = {{0, 5, 1.0f}, {5, 5, 1.0f}};
constexpr BandRow kCbRows[] = {{10, 3, 1.5f}, {13, 2, 1.5f}};

void draw_band_row(AppState& app, const BandRow& row, float width) {
    const float gaps = 6.0f * static_cast<float>(row.count - 1);
    const float button_width = std::max((width - gaps) / static_cast<float>(row.count) - row.trim, 10.0f);
    for (std::size_t i = row.first; i < row.first + row.count; ++i) {
        const Band& band = kBands[i];
        if (i > row.first) next_in_row(6);
        const bool selected = band_selected(band, app.radio.active().hz);
        if (coloured_button(band.label, selected, band.colour, button_width, kButtonHeight))
            press_band(app, band);
    }
}

bool tab(const char* label, bool selected) {
    const ImVec2 size = ImGui::CalcTextSize(label, nullptr, true);
    return ImGui::Selectable(label, selected, ImGuiSelectableFlags_None, size);
}

} // namespace

void draw_list_card(AppState& app, UtcTime utc, float room) {
    // A stable id: the star comes and goes with the frequency.
    const std::string bands_label = band_tab_label(app.radio.active().hz) + "##tab_bands";
    if (tab(bands_label.c_str(), app.list_tab == 0)) app.list_tab = 0;
    next_in_row(ImGui::GetStyle().ItemSpacing.x);
    if (tab("MEM.", app.list_tab == 1)) app.list_tab = 1;
    next_in_row(ImGui::GetStyle().ItemSpacing.x);
    if (tab("EIBI", app.list_tab == 2)) app.list_tab = 2;

    ImGui::Separator();

    // The EIBI tab keeps its search field in view and scrolls its rows alone.
    if (app.list_tab == 2) {
        draw_eibi_tab(app, utc, room - kCardPadding);
        return;
    }

    // The area shrinks to its content, up to 240 points; the content height is
    // the one measured on the previous frame for this tab.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    ImGui::PushID(static_cast<int>(app.list_tab));
    const ImGuiID height_key = ImGui::GetID("list_height");
    ImGui::PopID();
    const float measured = storage->GetFloat(height_key, kListMaxHeight);
    const float height = std::clamp(measured, 1.0f, kListMaxHeight);
    if (ImGui::BeginChild("list_scroll", ImVec2(0.0f, height), false)) {
        switch (app.list_tab) {
        case 0:
            draw_band_list(app);
            break;
        case 1:
            draw_memory_tab(app);
            break;
        default:
            break;
        }
        storage->SetFloat(height_key, ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
    }
    ImGui::EndChild();
}

void draw_band_list(AppState& app) {
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::PushID("bands");

    card_heading("Radioamateurs");
    add_space(4);
    draw_band_row(app, kAmateurRows[0], width);
    add_space(6);
    draw_band_row(app, kAmateurRows[1], width);

    add_space(10);
    ImGui::Separator();
    add_space(6);

    card_heading("Cibi (11m) & Pirate", {255, 200, 100});
    add_space(4);
    draw_band_row(app, kCbRows[0], width);
    add_space(6);
    draw_band_row(app, kCbRows[1], width);

    ImGui::PopID();
}

} // namespace kestrane
