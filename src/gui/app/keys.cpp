/*
 * Turns one frame of space-bar, wheel and arrow input into PTT and tuning actions on AppState.
 * Space keying goes through set_ptt, which calls set_transmit and asks for a redraw.
 * ptt_held_by_space records that the present keying came from a held Space, so its release, a
 * focus loss or the key-callback path can end it. Tuning steps move through kNamedSteps by index,
 * and frequency changes go through set_frequency with offset_frequency.
 */
#include "keys.h"

#include "actions.h"
#include "tx_controls.h"
#include "vfo_ops.h"

namespace kestrane {
namespace {

void set_ptt(AppState& app, bool on) {
    set_transmit(app, on);
    request_redraw(app);
}

// Held keying ends with the key, whatever the pointer, focus or lock did meanwhile,
// and whatever a poll answered since the press ("receiving" may be stale).
bool release_unkeys(const AppState& app, bool may_press) {
    // With tx_lock set only ptt_held_by_space can unkey, and a lock press clears it, so a release
    // leaves the toggled state alone.
    return app.ptt_held_by_space || (!app.tx_lock && app.radio.transmitting && may_press);
}

std::optional<std::size_t> named_index(std::uint64_t step) {
    for (std::size_t i = 0; i < kNamedSteps.size(); ++i)
        if (kNamedSteps[i].hz == step) return i;
    return std::nullopt;
}

} // namespace

void handle_space(AppState& app, const SpaceInput& input) {
    const bool may_press = input.pointer_in_window && !input.widget_focused;

    if (input.pressed && may_press) {
        if (app.tx_lock) {
            // In lock mode Space does not hold, so the release that follows this press will not
            // unkey.
            app.ptt_held_by_space = false;
            set_ptt(app, !app.radio.transmitting);
        } else if (!app.radio.transmitting) {
            app.ptt_held_by_space = true;
            set_ptt(app, true);
        }
    }

    if (!input.released || !release_unkeys(app, may_press)) return;
    app.ptt_held_by_space = false;
    set_ptt(app, false);
}

void on_space_released(AppState& app, bool pointer_in_window, bool widget_focused) {
    if (release_unkeys(app, pointer_in_window && !widget_focused)) app.link.unkey_line->unkey();
}

void on_focus_lost(AppState& app) {
    if (!app.ptt_held_by_space) return;
    // The unkey line goes first, then set_ptt clears the transmitter through set_transmit.
    app.link.unkey_line->unkey();
    app.ptt_held_by_space = false;
    set_ptt(app, false);
}

std::optional<std::uint64_t> coarser_step(std::uint64_t step) {
    const auto i = named_index(step);
    // Indexes run fine to coarse: coarser is the next entry, finer the previous one.
    if (!i || *i + 1 >= kNamedSteps.size()) return std::nullopt;
    return kNamedSteps[*i + 1].hz;
}

std::optional<std::uint64_t> finer_step(std::uint64_t step) {
    const auto i = named_index(step);
    if (!i || *i == 0) return std::nullopt;
    return kNamedSteps[*i - 1].hz;
}

void handle_tuning(AppState& app, const TuningInput& input) {
    if (!app.vfo_hovered) return;

    // The wheel tunes even while a field has focus, since that check comes after it; only the
    // delta's sign matters, one step per frame.
    if (input.wheel > 0.0f) set_frequency(app, offset_frequency(app.radio.active().hz, 1, app.vfo_step));
    if (input.wheel < 0.0f) set_frequency(app, offset_frequency(app.radio.active().hz, -1, app.vfo_step));

    if (input.widget_focused) return;

    // Both arrows in one frame: Right works from the step the frame began with.
    const std::uint64_t start_step = app.vfo_step;
    if (input.left)
        if (auto step = coarser_step(start_step)) app.vfo_step = *step;
    // When both arrows find a step, Right is applied last, so the finer step is the one kept.
    if (input.right)
        if (auto step = finer_step(start_step)) app.vfo_step = *step;

    if (input.up) set_frequency(app, offset_frequency(app.radio.active().hz, 1, app.vfo_step));
    if (input.down) set_frequency(app, offset_frequency(app.radio.active().hz, -1, app.vfo_step));
}

} // namespace kestrane
