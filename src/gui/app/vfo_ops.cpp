/*
 * Implements the VFO card: frequency and step texts, the mapping between a step and a digit
 * position, the knob's drag-to-step conversion, and the A/B row. Operations that change the record
 * mark a user action first and send their command only while connected. Swap, equalize and the
 * split toggle return early while transmitting. The knob computes a saturated target with
 * offset_frequency and leaves clamping to set_frequency.
 */
#include "vfo_ops.h"

#include "actions.h"

#include <algorithm>
#include <cmath>

namespace kestrane {

std::string_view step_name(std::uint64_t step) {
    for (const auto& named : kNamedSteps)
        if (named.hz == step) return named.name;
    return "Custom";
}

std::string frequency_digits(std::uint64_t hz) {
    std::string digits = std::to_string(hz);
    if (digits.size() < kDisplayDigits) digits.insert(0, kDisplayDigits - digits.size(), '0');
    return digits;
}

std::string frequency_display_text(std::uint64_t hz) {
    std::string text = frequency_digits(hz);
    // Inserting at 5 before 2 keeps position 5 meaningful: "14074000" becomes "14074.000", then
    // "14.074.000".
    text.insert(5, 1, '.');
    text.insert(2, 1, '.');
    return text;
}

std::uint64_t digit_step(std::size_t position, std::size_t digit_count) {
    std::uint64_t step = 1;
    // One factor of ten per place to the right of the position: with 8 digits, position 0 gives
    // 10000000 and position 7 gives 1.
    for (std::size_t place = position + 1; place < digit_count; ++place) step *= 10;
    return step;
}

std::optional<std::size_t> cursor_position(std::uint64_t step, std::size_t digit_count) {
    if (step == 0) return std::nullopt;
    // A step that is not a power of ten goes to its nearest place: 5000 rounds log10 3.7 to place
    // 4, which is position 3 of 8.
    const auto place = static_cast<std::size_t>(std::lround(std::log10(static_cast<double>(step))));
    if (place >= digit_count) return std::nullopt;
    return digit_count - 1 - place;
}

void click_digit(AppState& app, std::size_t position, std::size_t digit_count) {
    if (position < digit_count) app.vfo_step = digit_step(position, digit_count);
}

std::int64_t offset_frequency(std::uint64_t hz, std::int64_t n, std::uint64_t step) {
    // Anything beyond these bounds clamps the same way, so saturate instead of overflowing.
    constexpr std::int64_t kFar = 1'000'000'000'000'000'000LL;
    // Capping the step and widening to 128 bits keep n times step from overflowing. For example,
    // hz 7000000, n -2 and step 1000 give 6998000.
    const __int128 step_wide = static_cast<__int128>(std::min<std::uint64_t>(step, kFar));
    const __int128 target = static_cast<__int128>(hz) + static_cast<__int128>(n) * step_wide;
    if (target >= kFar) return kFar;
    if (target <= -kFar) return -kFar;
    return static_cast<std::int64_t>(target);
}

void swap_vfo(AppState& app) {
    if (refuse_while_transmitting(app)) return;
    mark_user_action(app);
    // Flips between 0 and 1.
    app.radio.active_vfo = app.radio.active_vfo == 0 ? 1 : 0;
    // The radio's own SwapVfo exchanges A and B and keeps its selection; select instead.
    send_if_connected(app, cmd::SelectVfo{app.radio.active_vfo});
}

void equalize_vfo(AppState& app) {
    // In split the other VFO is the one on the air.
    if (refuse_while_transmitting(app)) return;
    mark_user_action(app);
    // The whole active VFO record is assigned, not only its frequency.
    app.radio.other() = app.radio.active();
    send_if_connected(app, cmd::EqualizeVfo{});
}

void toggle_split(AppState& app) {
    if (refuse_while_transmitting(app)) return;
    set_split(app, !app.radio.split);
}

void set_split(AppState& app, bool on) {
    mark_user_action(app);
    app.radio.split = on;
    send_if_connected(app, cmd::SetSplit{on});
}

void drag_knob(AppState& app, float dx, float dy) {
    // Right (positive dx) and up (negative dy) both turn up. A non-finite delta would poison
    // knob_drag for every later frame.
    const float d = dx - dy;
    if (d == 0.0f || !std::isfinite(d)) return;
    app.knob_angle += kKnobRadiansPerPoint * d;
    app.knob_drag += d;
    // Only whole steps count: 12 points make trunc(2.4) = 2 steps. The remaining 2 points stay in
    // knob_drag for the next frame. Negative drag truncates toward zero the same way.
    const float steps = std::trunc(app.knob_drag / kKnobPointsPerStep);
    if (steps == 0.0f) return;
    app.knob_drag -= kKnobPointsPerStep * steps;
    // The clamp comes before the cast so that an enormous float cannot overflow int64.
    const auto n = static_cast<std::int64_t>(std::clamp(steps, -1e9f, 1e9f));
    set_frequency(app, offset_frequency(app.radio.active().hz, n, app.vfo_step));
}

} // namespace kestrane
