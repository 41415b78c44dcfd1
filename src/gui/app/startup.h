// Building the application record at start and saving it at exit.
#pragma once

#include "app_state.h"

namespace kestrane {

// The start-up sequence: ports, memories, settings, station lists, scope and its
// history, help text.
void start_up(AppState& app);

// The exit hook: disconnect first (PTT off reaches the radio), then save the
// settings, then the waterfall history.
void shut_down(AppState& app);

} // namespace kestrane
