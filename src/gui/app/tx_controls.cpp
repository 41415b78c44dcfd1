/*
 * Implements the transmit row. Each control marks a user action; keying also stamps
 * ptt_commanded_at and sends SetPtt while connected.
 */
#include "tx_controls.h"

#include "actions.h"

namespace kestrane {

void set_transmit(AppState& app, bool on) {
    mark_user_action(app);
    app.radio.transmitting = on;
    app.ptt_commanded_at = Clock::now();
    send_if_connected(app, cmd::SetPtt{on});
}

void toggle_transmit(AppState& app) {
    set_transmit(app, !app.radio.transmitting);
}

void toggle_tx_lock(AppState& app) {
    mark_user_action(app);
    app.tx_lock = !app.tx_lock;
}

} // namespace kestrane
