/*
 * Converts between slider levels, percentages and pointer positions, and sends a control's level
 * to the radio after marking a user action.
 */
#include "level_controls.h"

#include "actions.h"
#include "radio/levels.h"

#include <algorithm>
#include <cmath>

namespace kestrane {

std::string level_text(std::uint8_t level) {
    // level * 100 / top to the nearest integer; never exactly a half.
    const int percent = (level * 200 + radio::kLevelTop) / (2 * radio::kLevelTop);
    return std::to_string(percent) + " %";
}

std::uint8_t level_at(float pointer_x, float track_left, float track_width) {
    // The negated test also sends a NaN width to 0.
    if (!(track_width > 0.0f)) return 0;
    float fraction = (pointer_x - track_left) / track_width;
    if (!(fraction >= 0.0f)) fraction = 0.0f; // also a NaN pointer
    fraction = std::min(fraction, 1.0f);
    const float top = radio::kLevelTop;
    const float level = std::round(fraction * top);
    return static_cast<std::uint8_t>(std::clamp(level, 0.0f, top));
}

void level_changed(AppState& app, const LevelControl& control) {
    mark_user_action(app);
    send_if_connected(app, control.command(app.radio.*control.level));
}

void set_level(AppState& app, const LevelControl& control, std::uint8_t level) {
    // An unchanged level sends nothing and leaves the last user action time alone.
    if (app.radio.*control.level == level) return;
    app.radio.*control.level = level;
    level_changed(app, control);
}

} // namespace kestrane
