// The scope window "Analyseur de Spectre & Waterfall": stream button, span,
// palette, threshold and contrast, the spectrum plot and the waterfall image
// that tunes the radio when clicked.
#pragma once

#include "gui/app/app_state.h"

namespace kestrane {

// The window's contents and frame; afterwards show_window holds its open flag.
void draw_scope_window(AppState& app);

// While the window is shown: the texture upload first, then the window.
void draw_scope_tool_window(AppState& app);

} // namespace kestrane
