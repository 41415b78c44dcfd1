/*
 * Handles clicks on the mode buttons, the data flag, the filter, preamp and AGC selectors and the
 * on/off switches. Each handler writes the new value into app.radio before queuing its command, so
 * the command carries the stored value. Only the mode and data-flag handlers refuse while
 * transmitting.
 */
#include "receive_controls.h"

#include "actions.h"

namespace kestrane {

namespace {

// Mode and filter travel together; the data flag follows so the radio ends in
// the combination stored here.
void send_mode_and_data(AppState& app) {
    send_if_connected(
        app, cmd::SetMode{static_cast<std::uint8_t>(app.radio.active().mode), app.radio.active().filter});
    send_if_connected(app, cmd::SetDataMode{app.radio.active().data});
}

} // namespace

void set_mode(AppState& app, Mode mode) {
    if (refuse_while_transmitting(app)) return;
    mark_user_action(app);
    app.radio.active().mode = mode;
    send_mode_and_data(app);
}

void toggle_data_mode(AppState& app) {
    if (refuse_while_transmitting(app)) return;
    mark_user_action(app);
    // Only SetDataMode is queued here; the mode is not sent again.
    app.radio.active().data = !app.radio.active().data;
    send_if_connected(app, cmd::SetDataMode{app.radio.active().data});
}

void set_filter(AppState& app, std::uint8_t filter) {
    mark_user_action(app);
    app.radio.active().filter = filter;
    send_mode_and_data(app);
}

void set_preamp(AppState& app, std::uint8_t value) {
    mark_user_action(app);
    app.radio.preamp = value;
    send_if_connected(app, cmd::SetPreamp{value});
}

void set_agc(AppState& app, std::uint8_t value) {
    mark_user_action(app);
    app.radio.agc = value;
    send_if_connected(app, cmd::SetAgc{value});
}

void toggle_switch(AppState& app, const SwitchControl& control) {
    // Reads the current value through the member pointer, then leaves storing and sending to
    // set_switch.
    set_switch(app, control, !(app.radio.*control.field));
}

void set_switch(AppState& app, const SwitchControl& control, bool on) {
    mark_user_action(app);
    app.radio.*control.field = on;
    // control.command builds that switch's own command with the new value.
    send_if_connected(app, control.command(on));
}

} // namespace kestrane
