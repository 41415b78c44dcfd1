// The settings written at exit are the ones the next start reads; and those
// changed a few seconds before the process is killed (SIGKILL: no exit hook).
#include "database/database.h"
#include "gui/app/actions.h"
#include "gui/app/connection.h"
#include "gui/app/intake.h"
#include "gui/app/settings.h"
#include "gui/app/settings_save.h"
#include "gui/app/startup.h"
#include "gui/app/vfo_ops.h"
#include "helpers/sim_radio.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::TempFolder;

// The window loop's part in the settings: take in the radio's news, look at the
// fields when something changed, write when due. Until killed.
[[noreturn]] void run_until_killed(AppState& app) {
    // There is no exit from this loop: the child process ends only by the parent's SIGKILL, which
    // is why the parent later checks WIFSIGNALED.
    for (;;) {
        const Intake intake = take_in(app);
        // Fields are examined only on passes whose intake reported a change, but the save check
        // runs on every pass, so a change watched earlier is still written once it falls due.
        if (intake.changed) watch_settings(app, Clock::now());
        save_settings_when_due(app, Clock::now());
        std::this_thread::sleep_for(10ms);
    }
}

TEST(Persistence, AChangeFromThePanelAndOneOnTheRadioSurviveAKill) {
    TempFolder dir;
    test_support::SimRadio radio;
    ASSERT_TRUE(radio.started()) << radio.failure();
    const std::string port = radio.device();
    // The child runs the program; the parent acts as the radio's knob and then kills the child, so
    // only what the child had already written to the settings store can reach the next start.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AppState app;
        start_up(app);
        app.link.port_name = port;
        // A failed connection ends the child with status 3 rather than a signal, which the
        // WIFSIGNALED assertion reports with that status.
        if (connect(app)) ::_exit(3);
        // The operator's click on the 10 kHz digit: the step.
        click_digit(app, 3);
        // The click changes local state without any radio news, so it is watched here; the loop
        // would only watch it after a changed intake.
        watch_settings(app, Clock::now());
        run_until_killed(app);
    }
    // The radio's own knob, once the program polls it.
    ASSERT_GE(radio.wait_for_frames(40, 30s).size(), 40u) << "not connected";
    ASSERT_TRUE(radio.command("freq 7123000"));
    const auto stored = [](const char* key) {
        const SettingsMap map = load_settings();
        const auto found = map.find(key);
        return found == map.end() ? std::string() : found->second;
    };
    // Polls the store every 50 ms for up to 30 s. The kill happens only after both values are on
    // disk, so the test shows they were saved before the process died and not by an exit path. If
    // the deadline passes, the kill still happens and the expectations below fail.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while ((stored("vfo_step") != "10000" || stored("frequency") != "7123000") &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended by itself: " << WEXITSTATUS(status);

    // A fresh state in this process can only know the step and frequency through what the killed
    // child stored.
    AppState next;
    start_up(next);
    EXPECT_EQ(next.vfo_step, 10000u);
    EXPECT_EQ(next.radio.active().hz, 7123000u);
    EXPECT_EQ(next.radio.vfo[0].hz, 7123000u);
}

TEST(Persistence, SettingsWrittenAtExitReadBackAtTheNextStart) {
    TempFolder dir;
    {
        AppState app;
        start_up(app);
        app.link.port_name = "/dev/ttyUSB7";
        app.link.baud_rate = 9600;
        // VFO A is set first and VFO B last, so B stays active and the plain "frequency" row holds
        // B's 21200000.
        select_vfo(app, 0);
        set_frequency(app, 7100000);
        select_vfo(app, 1);
        set_frequency(app, 21200000);
        app.radio.vfo[1].mode = app.radio.active().mode = Mode::Cw;
        app.radio.vfo[1].filter = app.radio.active().filter = 2;
        app.radio.vfo[1].data = app.radio.active().data = true;
        app.radio.split = true;
        app.vfo_step = 100000;
        app.tx_lock = true;
        app.radio.af_gain = 77;
        app.radio.rf_power = 12;
        app.radio.usb_tx_level = 201;
        app.radio.preamp = 1;
        app.radio.agc = 3;
        app.radio.noise_reduction = true;
        app.radio.noise_reduction_level = 9;
        app.scope.span = 25000;
        app.scope.waterfall_offset = 12.5f;
        app.scope.waterfall_gain = 1.5f;
        app.scope.waterfall_palette = 3;
        app.scope.show_window = true;
        app.scope.enabled = true;
        // Not persisted: a run never starts keyed or with tool windows open.
        app.radio.transmitting = true;
        app.show_gains_window = true;
        shut_down(app);
    }

    // The table as another program would read it.
    const SettingsMap stored = load_settings();
    // Exactly one row per setting: nothing extra is written and none is left out.
    EXPECT_EQ(stored.size(), kSettingCount);
    // VFO A never got a mode here, so "mode_a" shows the default USB; tx_lock was set true above
    // yet is stored as "0".
    const std::pair<const char*, const char*> rows[] = {
        {"frequency", "21200000"},
        {"frequency_a", "7100000"},
        {"frequency_b", "21200000"},
        {"active_vfo", "1"},
        {"mode_b", "CW"},
        {"mode_a", "USB"},
        {"scope_waterfall_offset", "12.5"},
        {"scope_waterfall_gain", "1.5"},
        {"port_name", "/dev/ttyUSB7"},
        {"tx_lock", "0"}, // LOCK ends with the link, as the transmission does
    };
    for (const auto& [key, value] : rows) {
        // The key's presence is asserted first, so a missing row stops this check before at() can
        // throw.
        ASSERT_TRUE(stored.count(key)) << key;
        EXPECT_EQ(stored.at(key), value) << key;
    }

    AppState next;
    start_up(next);
    EXPECT_EQ(next.link.port_name, "/dev/ttyUSB7");
    EXPECT_EQ(next.link.baud_rate, 9600u);
    EXPECT_EQ(next.radio.active_vfo, 1);
    EXPECT_EQ(next.radio.active().hz, 21200000u);
    EXPECT_EQ(next.radio.vfo[0].hz, 7100000u);
    EXPECT_EQ(next.radio.vfo[1].hz, 21200000u);
    EXPECT_EQ(next.radio.active().mode, Mode::Cw);
    EXPECT_EQ(next.radio.vfo[0].mode, Mode::Usb);
    EXPECT_EQ(next.radio.active().filter, 2);
    EXPECT_TRUE(next.radio.active().data);
    EXPECT_FALSE(next.radio.vfo[0].data);
    EXPECT_TRUE(next.radio.split);
    EXPECT_EQ(next.vfo_step, 100000u);
    EXPECT_FALSE(next.tx_lock);
    EXPECT_EQ(next.radio.af_gain, 77);
    EXPECT_EQ(next.radio.rf_power, 12);
    EXPECT_EQ(next.radio.usb_tx_level, 201);
    EXPECT_EQ(next.radio.preamp, 1);
    EXPECT_EQ(next.radio.agc, 3);
    EXPECT_TRUE(next.radio.noise_reduction);
    EXPECT_EQ(next.radio.noise_reduction_level, 9);
    EXPECT_EQ(next.scope.span, 25000u);
    EXPECT_FLOAT_EQ(next.scope.waterfall_offset, 12.5f);
    EXPECT_FLOAT_EQ(next.scope.waterfall_gain, 1.5f);
    EXPECT_EQ(next.scope.waterfall_palette, 3);
    EXPECT_TRUE(next.scope.show_window);
    EXPECT_TRUE(next.scope.enabled);
    EXPECT_FALSE(next.radio.transmitting);
    EXPECT_FALSE(next.show_gains_window);
}

TEST(Persistence, AnExitWithoutChangesKeepsTheDefaults) {
    TempFolder dir;
    {
        AppState app;
        start_up(app);
        shut_down(app);
    }
    AppState next;
    start_up(next);
    // A state that never ran start_up holds the built-in defaults, which a save without changes
    // must not alter.
    AppState fresh;
    EXPECT_EQ(next.radio.active().hz, fresh.radio.active().hz);
    EXPECT_EQ(next.radio.af_gain, fresh.radio.af_gain);
    // The expected baud rate and waterfall width are written out as numbers, so a changed default
    // would also fail here.
    EXPECT_EQ(next.link.baud_rate, 115200u);
    EXPECT_EQ(next.scope.waterfall_width, 475u);
}

} // namespace
} // namespace kestrane
