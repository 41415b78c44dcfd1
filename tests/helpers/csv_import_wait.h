// The window's side of a CSV import run until the job is done, as the frames
// would run it: a bounded wait on the outcome, no guess at how long it takes.
#pragma once

#include "gui/app/csv_actions.h"
#include "gui/app/csv_import_job.h"

#include <chrono>
#include <thread>

namespace kestrane::test_support {

inline bool finish_csv_import(AppState& app, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (csv_import_running(app)) {
        take_csv_import_outcome(app);
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace kestrane::test_support
