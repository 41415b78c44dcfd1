#include "receive_controls.h"

#include "actions.h"

namespace kestrane {

namespace {

bool vfo_a_active(const AppState& app) {
    return app.active_vfo == 0;
}

// Mode and filter travel together; the data flag follows so the radio ends in
// the combination stored here.
void send_mode_and_data(AppState& app) {
    send_if_connected(app, cmd::SetMode{static_cast<std::uint8_t>(app.mode), app.filter});
    send_if_connected(app, cmd::SetDataMode{app.is_data_mode});
}

} // namespace

void set_mode(AppState& app, Mode mode) {
    mark_user_action(app);
    app.mode = mode;
    (vfo_a_active(app) ? app.mode_a : app.mode_b) = mode;
    send_mode_and_data(app);
}

void toggle_data_mode(AppState& app) {
    mark_user_action(app);
    app.is_data_mode = !app.is_data_mode;
    (vfo_a_active(app) ? app.is_data_mode_a : app.is_data_mode_b) = app.is_data_mode;
    send_if_connected(app, cmd::SetDataMode{app.is_data_mode});
}

void set_filter(AppState& app, std::uint8_t filter) {
    mark_user_action(app);
    app.filter = filter;
    (vfo_a_active(app) ? app.filter_a : app.filter_b) = filter;
    send_mode_and_data(app);
}

void set_preamp(AppState& app, std::uint8_t value) {
    mark_user_action(app);
    app.preamp = value;
    send_if_connected(app, cmd::SetPreamp{value});
}

void set_agc(AppState& app, std::uint8_t value) {
    mark_user_action(app);
    app.agc = value;
    send_if_connected(app, cmd::SetAgc{value});
}

void toggle_switch(AppState& app, const SwitchControl& control) {
    set_switch(app, control, !(app.*control.field));
}

void set_switch(AppState& app, const SwitchControl& control, bool on) {
    mark_user_action(app);
    app.*control.field = on;
    send_if_connected(app, control.command(on));
}

} // namespace kestrane
