#include "tx_controls.h"

#include "actions.h"

namespace kestrane {

void toggle_transmit(AppState& app) {
    mark_user_action(app);
    app.transmitting = !app.transmitting;
    send_if_connected(app, cmd::SetPtt{app.transmitting});
}

void toggle_tx_lock(AppState& app) {
    mark_user_action(app);
    app.tx_lock = !app.tx_lock;
}

} // namespace kestrane
