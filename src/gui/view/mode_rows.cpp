/*
 * Draws the "MODE & DATA" card: the first three mode buttons on one row, the rest on a second row
 * followed by the DATA toggle. Each button is lit from the active VFO.
 */
#include "gui/app/receive_controls.h"
#include "panel_layout.h"
#include "panels.h"

#include <algorithm>

namespace kestrane {

void draw_mode_rows(AppState& app) {
    card_heading("MODE & DATA");
    add_space(6);

    // A third of the width after two 6-point gaps, and at least 10 points.
    const float width = std::max((ImGui::GetContentRegionAvail().x - 12.0f) / 3.0f, 10.0f);
    ImGui::PushID("mode_rows");
    for (std::size_t i = 0; i < kModeButtons.size(); ++i) {
        const ModeButton& button = kModeButtons[i];
        if (i == 3)
            add_space(6);
        else if (i > 0)
            next_in_row(6);
        if (coloured_button(button.label, app.radio.active().mode == button.mode, kModeColour, width, 20))
            set_mode(app, button.mode);
    }
    next_in_row(6);
    if (coloured_button(kDataLabel, app.radio.active().data, kDataColour, width, 20)) toggle_data_mode(app);
    ImGui::PopID();
}

} // namespace kestrane
