// A lost X server connection (the server died, the socket broke) ends the
// program through the exit hook, so the transmitter is unkeyed and the settings
// saved, instead of Xlib's default of calling exit() behind its back.
#pragma once

#include "gui/app/app_state.h"

namespace kestrane {

// Installs the X I/O error handlers for the window's display; call once on the
// window thread after the window opened. `app` must outlive the window.
void end_cleanly_on_display_loss(AppState& app);

// True once the connection to the X server was lost.
bool display_lost();

// Runs the exit hook once, then ends the process with status 1. Never returns.
[[noreturn]] void leave_after_display_loss();

} // namespace kestrane
