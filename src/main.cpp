// Kestrane: reads its options, enters its data folder, opens the window, builds
// the application record, runs the window loop, and on the way out (window
// closed or destroyed, SIGINT, SIGTERM, SIGHUP or the X server lost) unkeys the transmitter,
// disconnects and saves the settings.
#include "gui/app/app_state.h"
#include "gui/app/cat_bridge.h"
#include "gui/app/command_line.h"
#include "gui/app/eibi_download_job.h"
#include "gui/app/startup.h"
#include "gui/view/panels.h"
#include "system/data_folder.h"
#include "system/display_loss.h"
#include "system/quit_signals.h"
#include "system/startup_failure.h"
#include "system/transmitter_guard.h"
#include "window/app_window.h"
#include "window/window_loop.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    using namespace kestrane;
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine line = parse_command_line(args);
    if (line.error) {
        report_startup_failure("kestrane : " + *line.error + "\nEssayez « kestrane --help ».");
        return 2;
    }
    if (line.help || line.version) {
        std::fputs((line.help ? usage_text() : version_text()).c_str(), stdout);
        return 0;
    }
    // Before anything opens a file: every relative name then lands in the data folder.
    const DataFolderChoice data_folder = choose_this_data_folder(line.data_dir);
    if (auto error = enter_data_folder(data_folder)) {
        report_startup_failure("Kestrane : " + *error);
        return 1;
    }

    // First, before any thread exists: every later thread inherits the blocked signals.
    QuitSignals signals;
    // A process that dies past the shut-down still unkeys a transmitter it keyed.
    guard_transmitter();
    // Outlives the window, whose callbacks refer to it.
    AppState app;
    // UTF-8 on every system (an accented user name in the Windows folder included).
    const std::u8string folder_text = data_folder.folder.u8string();
    app.data_folder.assign(folder_text.begin(), folder_text.end());

    std::unique_ptr<AppWindow> window;
    if (auto error = AppWindow::open(window, line.full_redraw)) {
        report_startup_failure("Kestrane : " + *error);
        return 1;
    }
    std::printf("Kestrane : %s\n", window->redraw_path() == RedrawPath::damaged
                                       ? "rendu des seules zones modifiées (GLX_MESA_copy_sub_buffer)"
                                       : "rendu de la fenêtre entière à chaque image");
    std::fflush(stdout);
    signals.on_signal([wake = window->wake()] { wake->wake(); });

    app.redraw = window->wake();
    app.url_opener = system_url_opener();
    window->attach(app);
    // Another program's lock on memories.db is waited for a little, the window saying so.
    const DatabaseCheck database =
        wait_for_database(kStartDatabaseWait, [&window, &signals](const std::string& text) {
            window->frame([&text] { draw_waiting_frame(text); });
            window->wait_events(0.1);
            return !window->should_close() && !signals.quit_requested();
        });
    start_up(app, database);
    // After start-up: before it, the exit hook would save settings never loaded.
    end_cleanly_on_display_loss([&app] { shut_down(app); });

    run_window_loop(*window, app, signals);
    // Nothing may talk to a lost X server again, the window's teardown included.
    if (display_lost()) leave_after_display_loss();

    // The exit hook; the window goes away first so the wait for the radio is not seen as a hang.
    window->hide();
    // No program may key the transmitter past this point; the link's shut-down unkeys it.
    stop_cat_server(app);
    shut_down(app);
    // A download that did not stop is abandoned: ending here skips the teardown it
    // could still be using (its transaction rolls back at the next open).
    if (eibi_download_running(app)) std::_Exit(0);
    return 0;
}
