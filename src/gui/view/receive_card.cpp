/*
 * Draws the "FILTRES & RÉCEPTION" card. Each entry of kSelectorRows becomes a row with a fixed
 * label box and a button per choice. A button is lit when row.value matches its choice, and a
 * click calls row.select. Below a separator come the kSwitches toggles, two to a row, each lit
 * from its own member of app.radio.
 */
#include "gui/app/receive_controls.h"
#include "panel_layout.h"
#include "panels.h"

#include <algorithm>

namespace kestrane {

namespace {

constexpr float kLabelWidth = 54.0f;
constexpr float kRowHeight = 22.0f;

void draw_selector_row(AppState& app, const SelectorRow& row, float inner_width) {
    // The row's label scopes its buttons' IDs, so choices labelled alike in different rows stay
    // apart.
    ImGui::PushID(row.label);
    // The label sits centred vertically in its fixed box, so the three rows line up.
    const ImVec2 box = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(kLabelWidth, kRowHeight));
    const float text_height = ImGui::GetTextLineHeight();
    ImGui::GetWindowDrawList()->AddText(ImVec2(box.x, box.y + (kRowHeight - text_height) * 0.5f),
                                        ImGui::GetColorU32(ImGuiCol_Text), row.label);

    // Three buttons share the width left after the label box and the 6-point gaps; 300 points of
    // width give (300 − 54 − 12) / 3 − 2 = 76.
    const float width = std::max((inner_width - kLabelWidth - 12.0f) / 3.0f - 2.0f, 10.0f);
    for (const SelectorChoice& choice : row.choices) {
        next_in_row(6);
        if (coloured_button(choice.label, row.value(app) == choice.value, row.colour, width, kRowHeight))
            row.select(app, choice.value);
    }
    ImGui::PopID();
}

} // namespace

void draw_receive_card(AppState& app) {
    const float inner_width = ImGui::GetContentRegionAvail().x;
    card_heading("FILTRES & RÉCEPTION");
    add_space(8);

    for (std::size_t i = 0; i < kSelectorRows.size(); ++i) {
        if (i > 0) add_space(6);
        draw_selector_row(app, kSelectorRows[i], inner_width);
    }

    add_space(8);
    ImGui::Separator();
    add_space(8);

    const float width = std::max((inner_width - 6.0f) / 2.0f - 2.0f, 10.0f);
    ImGui::PushID("switches");
    for (std::size_t i = 0; i < kSwitches.size(); ++i) {
        const SwitchControl& control = kSwitches[i];
        // Switch 2 starts a second row, and each odd-numbered switch sits to the right of the one
        // before.
        if (i == 2)
            add_space(6);
        else if (i % 2 == 1)
            next_in_row(6);
        if (coloured_button(control.label, app.radio.*control.field, control.colour, width, kRowHeight))
            toggle_switch(app, control);
    }
    ImGui::PopID();
}

} // namespace kestrane
