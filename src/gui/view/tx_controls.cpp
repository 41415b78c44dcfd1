/*
 * Draws the transmit row: a wide transmit toggle, red while transmitting, then a 70-point lock
 * toggle, orange while locked.
 */
#include "gui/app/tx_controls.h"
#include "panel_layout.h"
#include "panels.h"

#include <algorithm>

namespace kestrane {

void draw_tx_controls(AppState& app) {
    constexpr float kHeight = 32.0f;
    constexpr float kLockWidth = 70.0f;
    // The transmit button takes what is left after the lock button and a 6-point gap, never under
    // 10. For example, 300 points available gives 224.
    const float transmit_width = std::max(ImGui::GetContentRegionAvail().x - kLockWidth - 6.0f, 10.0f);

    ImGui::PushID("tx_controls");
    const char* transmit_text = app.radio.transmitting ? "TX ACTIF" : "RX ACTIF";
    if (coloured_button(transmit_text, app.radio.transmitting, {200, 40, 40}, transmit_width, kHeight))
        toggle_transmit(app);
    next_in_row(6);
    const char* lock_text = app.tx_lock ? "LOCK\nON" : "LOCK\nOFF";
    if (coloured_button(lock_text, app.tx_lock, {255, 145, 0}, kLockWidth, kHeight)) toggle_tx_lock(app);
    ImGui::PopID();
}

} // namespace kestrane
