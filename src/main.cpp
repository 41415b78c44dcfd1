// Kestrane: opens the window, builds the application record, runs the window
// loop, and on the way out (window closed, SIGINT, SIGTERM, SIGHUP or the X
// server lost) unkeys the transmitter, disconnects and saves the settings.
#include "cat/cat_bridge.h"
#include "gui/app/app_state.h"
#include "gui/app/startup.h"
#include "platform/app_window.h"
#include "platform/display_loss.h"
#include "platform/quit_signals.h"
#include "platform/window_loop.h"

#include <csignal>
#include <cstdio>
#include <memory>

int main() {
    using namespace kestrane;
    // A write to a closed pipe (standard error read by a program that ended)
    // fails instead of killing the process past the exit hook.
    std::signal(SIGPIPE, SIG_IGN);
    // First, before any thread exists: every later thread inherits the blocked signals.
    QuitSignals signals;
    // Outlives the window, whose callbacks refer to it.
    AppState app;

    std::unique_ptr<AppWindow> window;
    if (auto error = AppWindow::open(window)) {
        std::fprintf(stderr, "Kestrane : %s\n", error->c_str());
        return 1;
    }
    signals.on_signal([wake = window->wake()] { wake->wake(); });

    app.redraw = window->wake();
    window->attach(app);
    start_up(app);
    // After start-up: before it, the exit hook would save settings never loaded.
    end_cleanly_on_display_loss(app);

    run_window_loop(*window, app, signals);
    // Nothing may talk to a lost X server again, the window's teardown included.
    if (display_lost()) leave_after_display_loss();

    // The exit hook; the window goes away first so the wait for the radio is not seen as a hang.
    window->hide();
    // No program may key the transmitter past this point; the link's shut-down unkeys it.
    stop_cat_server(app);
    shut_down(app);
    return 0;
}
