// Starting the EiBi download from the window, and leaving it behind at exit.
#pragma once

#include "app_state.h"
#include "gui/app/eibi_download.h"

#include <chrono>

namespace kestrane {

// One job at a time: does nothing while a job runs, refuses (said in
// eibi_status) while a CSV import runs; after one has ended (failed
// or succeeded) a new one can start. The job runs on a detached thread that shares with the window only the
// status channel, the redraw requester and the EibiJob record, each held by shared ownership, so the thread
// may outlive the record.
void start_eibi_download(AppState& app, EibiDownloadOptions options = {});

// Whether a started job is still running.
bool eibi_download_running(const AppState& app);

// Asks a running job to stop (its transaction, if begun, rolls back) and waits up
// to `limit` for it. True when no job is left running.
bool stop_eibi_download(AppState& app, std::chrono::steady_clock::duration limit);

} // namespace kestrane
