// A lost X server connection (the server died, the socket broke) ends the
// program through the exit hook, so the transmitter is unkeyed and the settings
// saved, instead of Xlib's default of calling exit() behind its back.
#pragma once

#include <functional>

namespace kestrane {

// Installs the handlers for a lost display; call once on the window thread after
// the window opened. `exit_hook` unkeys and saves; what it uses must outlive the window.
void end_cleanly_on_display_loss(std::function<void()> exit_hook);

// True once the connection to the display was lost.
bool display_lost();

// Runs the exit hook once, then ends the process with status 1. Never returns.
[[noreturn]] void leave_after_display_loss();

} // namespace kestrane
