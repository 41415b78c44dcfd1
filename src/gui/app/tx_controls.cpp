#include "tx_controls.h"

#include "actions.h"

namespace kestrane {

void set_transmit(AppState& app, bool on) {
    mark_user_action(app);
    app.transmitting = on;
    if (on) app.keyed_at = Clock::now();
    send_if_connected(app, cmd::SetPtt{on});
}

void toggle_transmit(AppState& app) {
    set_transmit(app, !app.transmitting);
}

void toggle_tx_lock(AppState& app) {
    mark_user_action(app);
    app.tx_lock = !app.tx_lock;
}

} // namespace kestrane
