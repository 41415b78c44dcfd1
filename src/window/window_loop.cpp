#include "window_loop.h"

#include "gui/app/cat_bridge.h"
#include "gui/app/connection.h"
#include "gui/app/intake.h"
#include "gui/app/settings_save.h"
#include "gui/app/utc_clock.h"
#include "gui/view/panels.h"
#include "render/redraw_policy.h"
#include "scope/waterfall.h"
#include "system/display_loss.h"

#include <imgui.h>

#include <chrono>

namespace kestrane {
namespace {

using SystemClock = std::chrono::system_clock;

// The scope picture owes an upload only while its window is shown.
std::optional<RedrawPolicy::Clock::time_point> scope_upload_due(const AppState& app) {
    if (!app.scope.show_window) return std::nullopt;
    return next_upload_due(app.scope);
}

RedrawPolicy::Clock::duration until_next_minute(SystemClock::time_point now) {
    const auto next = SystemClock::time_point(std::chrono::minutes(utc_minute(now) + 1));
    return std::chrono::duration_cast<RedrawPolicy::Clock::duration>(next - now) +
           std::chrono::milliseconds(5);
}

} // namespace

void run_window_loop(AppWindow& window, AppState& app, const QuitSignals& signals) {
    RedrawPolicy policy(RedrawPolicy::Clock::now());
    long long shown_minute = utc_minute(SystemClock::now());
    bool first = true;

    // A display lost by another thread's call is seen here; the window thread's
    // own calls run the exit hook from the X error handler.
    auto done = [&] { return window.should_close() || signals.quit_requested() || display_lost(); };
    while (!done()) {
        if (!first) {
            // An iconified window owes nothing until it is shown again (an event).
            auto sleep = until_next_minute(SystemClock::now());
            if (!window.iconified()) sleep = std::min(sleep, policy.sleep_for(RedrawPolicy::Clock::now()));
            // A changed setting is written when due, frame or not.
            if (const auto due = settings_write_due(app.settings_store.timer))
                sleep = std::min(sleep, std::max(*due - Clock::now(), Clock::duration::zero()));
            // A lost link is tried again on time, iconified or not.
            if (const auto retry = until_retry(app, Clock::now()))
                sleep = std::min(sleep, std::chrono::duration_cast<RedrawPolicy::Clock::duration>(*retry));
            // A frame already due takes in the news when it comes; until then the
            // replies need not wake the loop one by one. Nor while they keep coming:
            // the loop looks again when the hold is over.
            bool news_wakes = window.iconified() || !policy.change_pending();
            if (const auto hold = policy.news_hold(RedrawPolicy::Clock::now());
                news_wakes && hold > hold.zero()) {
                news_wakes = false;
                sleep = std::min(sleep, hold);
            }
            if (!window.wake()->may_sleep(news_wakes)) sleep = sleep.zero();
            window.wait_events(std::chrono::duration<double>(sleep).count());
            if (done()) break;
        }
        first = false;

        WakeUp wake;
        wake.news = window.wake()->take_news();
        wake.input = window.input().take_input();
        const Intake intake = take_in(app);
        const bool retried = retry_link(app, Clock::now());
        // The shared CAT port answers from what was just taken in.
        const bool cat_changed = step_cat_server(app);
        wake.own_request = window.wake()->take_own_request();
        wake.state_changed = intake.changed || intake.link_lost.has_value() || cat_changed || retried;
        if (wake.state_changed) watch_settings(app, Clock::now());
        // A write's outcome may change the status line.
        wake.state_changed |= save_settings_when_due(app, Clock::now());
        wake.vfo_hovered = app.vfo_hovered;
        wake.text_input = ImGui::GetIO().WantTextInput;
        const long long minute = utc_minute(SystemClock::now());
        wake.minute_changed = minute != shown_minute;
        policy.scope_upload_due(scope_upload_due(app));

        const auto now = RedrawPolicy::Clock::now();
        if (!policy.should_draw(wake, now) || window.iconified()) continue;
        shown_minute = minute;
        window.frame([&] { draw_frame(app); });
        // The operator's clicks, keys and imports change the state inside the frame.
        watch_settings(app, Clock::now());
        publish_cat_state(app);
        policy.frame_drawn(now);
        policy.scope_upload_due(scope_upload_due(app));
    }
}

} // namespace kestrane
