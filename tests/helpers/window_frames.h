// The window's frames without a window: the intake about every 10 ms and, when
// asked, a retry of a lost link as the frame loop makes it.
#pragma once

#include "gui/app/connection.h"
#include "gui/app/intake.h"

#include <chrono>
#include <functional>
#include <thread>

namespace kestrane::test_support {

enum class Retry { No, Yes };

inline bool frames_until(AppState& app, const std::function<bool()>& done, std::chrono::milliseconds limit,
                         Retry retry = Retry::No) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        take_in(app);
        if (retry == Retry::Yes) retry_link(app, Clock::now());
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace kestrane::test_support
