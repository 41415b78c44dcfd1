// Building the application record at start and saving it at exit.
#pragma once

#include "app_state.h"

namespace kestrane {

// The start-up sequence: ports, memories, settings, station lists, scope, help text.
void start_up(AppState& app);

// The exit hook: disconnect first (PTT off reaches the radio), stop an EiBi
// download, then save the settings. A download that did not stop in time is
// left running (eibi_download_running): the process may end without it.
void shut_down(AppState& app);

} // namespace kestrane
