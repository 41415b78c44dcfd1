/*
 * Applies the window's tuning and VFO controls to AppState: each control changes the record,
 * stamps last_user_action and queues commands through link_send. Jumps (go_to, select_vfo) first
 * pass refuse_while_transmitting, while set_frequency does not, so wheel tuning stays allowed on
 * the air.
 */
#include "actions.h"

#include <algorithm>

namespace kestrane {

void mark_user_action(AppState& app) {
    app.last_user_action = Clock::now();
}

void send_if_connected(AppState& app, RadioCommand command) {
    link_send(app.link, std::move(command));
}

void request_redraw(AppState& app) {
    if (app.redraw) app.redraw->request_redraw();
}

bool refuse_while_transmitting(AppState& app) {
    if (!app.radio.transmitting) return false;
    app.status_line = kRefusedOnAirText;
    return true;
}

void set_frequency(AppState& app, std::int64_t hz) {
    // Clamps in signed space, so a negative result such as hz = -5 lands on kMinFrequency instead
    // of wrapping to a huge unsigned value.
    const auto clamped = static_cast<std::uint64_t>(std::clamp<std::int64_t>(
        hz, static_cast<std::int64_t>(kMinFrequency), static_cast<std::int64_t>(kMaxFrequency)));
    // An unchanged frequency returns before any stamp or command, so repeating the same value
    // queues nothing.
    if (clamped == app.radio.active().hz) return;
    app.radio.active().hz = clamped;
    mark_user_action(app);
    send_if_connected(app, cmd::SetFrequency{clamped});
    refresh_eibi_lists(app);
}

void go_to(AppState& app, std::uint64_t hz, Mode mode) {
    if (refuse_while_transmitting(app)) return;
    // Saturate rather than wrap: a huge unsigned value still means "too high".
    set_frequency(app, static_cast<std::int64_t>(std::min<std::uint64_t>(hz, kMaxFrequency + 1)));
    // The mode is set and sent even when set_frequency returned early for an unchanged frequency.
    app.radio.active().mode = mode;
    mark_user_action(app);
    // The active VFO's stored filter and data flag are sent unchanged, with SetMode before
    // SetDataMode.
    send_if_connected(app, cmd::SetMode{static_cast<std::uint8_t>(mode), app.radio.active().filter});
    send_if_connected(app, cmd::SetDataMode{app.radio.active().data});
    // Queries nothing when set_frequency has already brought the lists to this frequency.
    refresh_eibi_lists(app);
}

void select_vfo(AppState& app, std::uint8_t vfo) {
    if (refuse_while_transmitting(app)) return;
    mark_user_action(app);
    app.radio.active_vfo = vfo;
    send_if_connected(app, cmd::SelectVfo{vfo});
}

} // namespace kestrane
