// The window's loop: sleeps until something happens, takes in what the other
// threads sent, and draws a frame only when there is something new to show.
#pragma once

#include "app_window.h"
#include "system/quit_signals.h"

namespace kestrane {

// Returns when the window is closed, a quit signal came or the display was lost.
void run_window_loop(AppWindow& window, AppState& app, const QuitSignals& signals);

} // namespace kestrane
