/*
 * Draws the gains window: one custom slider per entry of kLevelControls, from 0 to 255, each under
 * a row showing its label and value. level_slider draws the row and track, turns a press or drag
 * into the level under the pointer through level_at, and reports whether the level changed;
 * draw_gains_window then calls level_changed for that control. The close button is only recorded
 * inside the window and acted on after End.
 */
#include "fonts.h"
#include "gui/app/actions.h"
#include "gui/app/level_controls.h"
#include "panel_layout.h"
#include "panels.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace kestrane {

bool level_slider(const char* label, std::uint8_t& level, Rgb colour) {
    constexpr float kTrackHeight = 14.0f;
    ImGui::PushID(label);
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 row = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();

    // label_value_row returns its line height but does not move the cursor, so the track is placed
    // 2 points below it by hand.
    const float text_height = label_value_row(label, level_text(level).c_str(), colour);

    const float left = row.x;
    const float right = row.x + width;
    const float top = row.y + text_height + 2.0f;
    const float bottom = top + kTrackHeight;
    ImGui::SetCursorScreenPos(ImVec2(left, top));
    // ItemSize reserves the track in the layout; ItemAdd then registers the sense rectangle under
    // the id "track".
    ImGui::ItemSize(ImVec2(width, kTrackHeight));
    // The pointer lands on whole points: the sensing area takes in the right edge
    // itself, so a click there reaches 255 without dragging past the track.
    const ImRect sense(left, top, right + 1.0f, bottom);
    const ImGuiID id = ImGui::GetID("track");
    bool hovered = false;
    bool active = false;
    // ItemAdd returns false when the track is clipped away; hovered and active then stay false and
    // the level is left unchanged.
    if (ImGui::ItemAdd(sense, id)) ImGui::ButtonBehavior(sense, id, &hovered, &active);

    bool changed = false;
    // The pointer position is only used while it is valid; it is not valid when the pointer is
    // outside the application.
    if (active && ImGui::IsMousePosValid()) {
        const std::uint8_t under_pointer = level_at(ImGui::GetIO().MousePos.x, left, width);
        if (under_pointer != level) {
            level = under_pointer;
            changed = true;
        }
    }

    constexpr Rgb kTrackFill{15, 15, 18};
    draw->AddRectFilled(ImVec2(left, top), ImVec2(right, bottom), to_u32(kTrackFill), 3.0f);
    draw->AddRect(ImVec2(left, top), ImVec2(right, bottom), to_u32({45, 45, 50}), 3.0f, 0, 1.0f);

    // The fill is proportional to the level: level 128 on a 255-point track fills 128 points.
    const float filled = static_cast<float>(level) / 255.0f * width;
    if (filled > 0.0f) {
        draw->AddRectFilled(ImVec2(left, top), ImVec2(left + filled, bottom), to_u32(colour), 3.0f);
        // The highlight is a premultiplied glow; painted over the opaque fill it is this colour.
        draw->AddRectFilled(ImVec2(left, top), ImVec2(left + filled, top + 4.0f),
                            to_u32(premultiplied_over(colour, 96, 96, 96, 30)), 1.0f);
    }

    const float x = left + filled;
    // The knob is 8 points wide around the fill's end, but never reaches more than 2 points past
    // either end of the track.
    const ImVec2 knob_min(std::max(x - 4.0f, left - 2.0f), top - 2.0f);
    const ImVec2 knob_max(std::min(x + 4.0f, right + 2.0f), bottom + 2.0f);
    draw->AddRectFilled(knob_min, knob_max, to_u32({180, 180, 185}), 2.0f);
    draw->AddRect(knob_min, knob_max, to_u32({50, 50, 55}), 2.0f, 0, 1.0f);
    draw->AddLine(ImVec2(x, top - 1.0f), ImVec2(x, bottom + 1.0f), to_u32({30, 30, 35}), 1.5f);

    if (hovered || active)
        draw->AddRect(ImVec2(left, top), ImVec2(right, bottom), IM_COL32_WHITE, 3.0f, 0, 1.0f);

    ImGui::PopID();
    return changed;
}

void draw_gains_window(AppState& app) {
    if (!app.show_gains_window) return;
    // Height 0: the window fits its rows every frame.
    ImGui::SetNextWindowSize(ImVec2(320.0f, 0.0f), ImGuiCond_Always);
    bool close = false;
    if (ImGui::Begin("Réglages Gains & Niveaux", &app.show_gains_window,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize)) {
        for (std::size_t i = 0; i < kLevelControls.size(); ++i) {
            const LevelControl& control = kLevelControls[i];
            if (i > 0) add_space(8);
            // control.level is a member pointer into app.radio, so the slider edits the radio's
            // field in place.
            if (level_slider(control.label, app.radio.*control.level, control.colour))
                level_changed(app, control);
        }
        add_space(12);
        close = ImGui::Button("Fermer");
    }
    ImGui::End();
    // Applied after End so that the Begin/End pair still runs for the frame in which the button is
    // pressed.
    if (close) app.show_gains_window = false;
}

} // namespace kestrane
