/*
 * Provides the scope window's control handlers and texts. When the radio's sweeps have reported an
 * axis, the shown span comes from it: in centre mode second_hz is half the span, and in fixed mode
 * first_hz and second_hz are the edges. Otherwise the span comes from scope.span. choose_span
 * drops the axis, so the chosen span shows until the sweeps report again. A click maps x over
 * shown_range to a frequency rounded to whole kHz and hands it to set_frequency.
 */
#include "scope_controls.h"

#include "actions.h"
#include "scope/frequency_scale.h"
#include "scope/waterfall.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kestrane {

std::string span_text(std::uint64_t span) {
    char digits[32];
    // Without a format, to_chars gives the shortest text that reads back the same: 5 000 gives
    // "2.5", 10 000 gives "5" and 1 000 000 gives "500".
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<double>(span) / 2000.0).ptr;
    return "±" + std::string(digits, end) + " kHz";
}

std::string span_selector_text(const ScopeState& scope) {
    if (!scope.axis) return span_text(scope.span);
    if (scope.axis->mode == ScopeMode::Centre) return span_text(scope.axis->second_hz * 2);
    return khz_label(scope.axis->first_hz) + "-" + khz_label(scope.axis->second_hz) + " kHz";
}

std::optional<std::uint32_t> shown_span(const ScopeState& scope) {
    if (!scope.axis) return scope.span;
    // Fixed mode has no span to mark. A half span above UINT32_MAX / 2 would overflow uint32 when
    // doubled, so nothing is marked either.
    if (scope.axis->mode == ScopeMode::Fixed || scope.axis->second_hz > UINT32_MAX / 2) return std::nullopt;
    return static_cast<std::uint32_t>(scope.axis->second_hz * 2);
}

void choose_span(AppState& app, std::uint32_t span) {
    app.scope.span = span;
    app.scope.axis.reset();
    app.scope.span_chosen_at = Clock::now();
    mark_user_action(app);
    send_if_connected(app, cmd::SetScopeSpan{span});
}

ScopeRange shown_range(const AppState& app) {
    return visible_range(app.scope.axis, app.radio.active().hz, app.scope.span);
}

StreamButton stream_button(const AppState& app) {
    // Link loss is tested first, so `enabled` is ignored here but kept.
    if (app.link_loss) return {"ACTIVER LE FLUX", false, false};
    if (app.scope.enabled) return {"DÉSACTIVER LE FLUX", true, true};
    return {"ACTIVER LE FLUX", false, true};
}

void toggle_scope_stream(AppState& app) {
    app.scope.enabled = !app.scope.enabled;
    mark_user_action(app);
    send_if_connected(app, cmd::SetScope{app.scope.enabled});
}

void choose_palette(ScopeState& scope, std::uint8_t palette) {
    scope.waterfall_palette = palette;
    render_waterfall(scope);
}

std::uint64_t click_frequency(std::uint64_t frequency, std::uint64_t span, float left, float right, float x) {
    // r is 0 at left and 1 at right. For example, centre 14 074 000, span 20 000, left 0, right
    // 400 and x 300 give r 0.75, d 5 000 and g 14 079 000.
    const float r = (x - left) / (right - left);
    const float d = (r - 0.5f) * static_cast<float>(span);
    const double g = std::round((static_cast<double>(frequency) + static_cast<double>(d)) / 1000.0) * 1000.0;
    // Saturating: below zero is 0, beyond the type (or not a number) its limits.
    if (std::isnan(g) || g <= 0.0) return 0;
    // 18446744073709551615.0 rounds to 2^64 as a double, so this catches every value the cast
    // cannot hold.
    if (g >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(g);
}

void tune_by_click(AppState& app, float left, float right, float x) {
    // Also rejects NaN edges, because the comparison is then false; a zero width would divide by
    // zero in click_frequency.
    if (!(right > left)) return; // an image without width stands for no frequency
    const ScopeRange range = shown_range(app);
    const std::uint64_t hz = click_frequency(range.centre_hz, range.width_hz, left, right, x);
    // set_frequency clamps; anything beyond its signed range is simply "too high".
    set_frequency(app, static_cast<std::int64_t>(std::min<std::uint64_t>(hz, kMaxFrequency + 1)));
}

} // namespace kestrane
