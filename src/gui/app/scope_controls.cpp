#include "scope_controls.h"

#include "actions.h"
#include "scope/waterfall.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kestrane {

std::string span_text(std::uint32_t span) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<double>(span) / 2000.0).ptr;
    return "±" + std::string(digits, end) + " kHz";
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

std::uint64_t click_frequency(std::uint64_t frequency, std::uint32_t span, float left, float right, float x) {
    const float r = (x - left) / (right - left);
    const float d = (r - 0.5f) * static_cast<float>(span);
    const double g = std::round((static_cast<double>(frequency) + static_cast<double>(d)) / 1000.0) * 1000.0;
    // Saturating: below zero is 0, beyond the type (or not a number) its limits.
    if (std::isnan(g) || g <= 0.0) return 0;
    if (g >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(g);
}

void tune_by_click(AppState& app, float left, float right, float x) {
    if (!(right > left)) return; // an image without width stands for no frequency
    const std::uint64_t hz = click_frequency(app.frequency, app.scope.span, left, right, x);
    // set_frequency clamps; anything beyond its signed range is simply "too high".
    set_frequency(app, static_cast<std::int64_t>(std::min<std::uint64_t>(hz, kMaxFrequency + 1)));
}

} // namespace kestrane
