// Every control while the link is down: the record changes, the action is
// stamped, and nothing is queued although a command channel exists.
#include "gui/app/actions.h"
#include "gui/app/bands.h"
#include "gui/app/level_controls.h"
#include "gui/app/receive_controls.h"
#include "gui/app/tx_controls.h"
#include "gui/app/vfo_ops.h"
#include "helpers/panels_probe.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrane {
namespace {

// One control under test: its name for the trace, the click it makes, and a check that the record
// shows the click's effect.
struct Control {
    const char* name;
    std::function<void(AppState&)> act;
    std::function<bool(const AppState&)> changed;
};

// Each check reads the single field its control should change. For example, the first band is
// expected to give 1840000 Hz in LSB, and level control index 8 is checked through rf_power.
const Control kControls[] = {
    {"set_frequency", [](AppState& a) { set_frequency(a, 7074000); },
     [](const AppState& a) { return a.radio.active().hz == 7074000u; }},
    {"band 160 m", [](AppState& a) { press_band(a, kBands[0]); },
     [](const AppState& a) { return a.radio.active().hz == 1840000u && a.radio.active().mode == Mode::Lsb; }},
    {"level RF power", [](AppState& a) { set_level(a, kLevelControls[8], 128); },
     [](const AppState& a) { return a.radio.rf_power == 128; }},
    {"filter", [](AppState& a) { set_filter(a, 2); },
     [](const AppState& a) { return a.radio.vfo[0].filter == 2; }},
    {"AGC", [](AppState& a) { set_agc(a, 3); }, [](const AppState& a) { return a.radio.agc == 3; }},
    {"mode", [](AppState& a) { set_mode(a, Mode::Am); },
     [](const AppState& a) { return a.radio.vfo[0].mode == Mode::Am; }},
    {"switch ATT",
     [](AppState& a) {
         // The attenuator switch is found by its label. If no label matched, nothing would be
         // toggled and the check would fail.
         for (const SwitchControl& s : kSwitches)
             if (std::string_view(s.label) == "ATT 20dB") toggle_switch(a, s);
     },
     [](const AppState& a) { return a.radio.attenuator; }},
    {"transmit", [](AppState& a) { toggle_transmit(a); },
     [](const AppState& a) { return a.radio.transmitting; }},
    {"A / B", [](AppState& a) { swap_vfo(a); }, [](const AppState& a) { return a.radio.active_vfo == 1; }},
    {"split", [](AppState& a) { toggle_split(a); }, [](const AppState& a) { return a.radio.split; }},
};

TEST(Disconnected, EveryControlChangesTheRecordAndSendsNothing) {
    for (const Control& control : kControls) {
        SCOPED_TRACE(control.name);
        // A fresh record for each control, so no effect carries over from one control to the next.
        AppState app = test_support::quiet_app();
        auto [sender, receiver] = make_channel<RadioCommand>();
        // Because the sender is in place, any command that the control queued would reach the
        // receiver.
        app.link.command_sender = sender; // a channel exists, but the link is down
        control.act(app);
        EXPECT_TRUE(control.changed(app));
        EXPECT_TRUE(test_support::stamped(app));
        // Empty means nothing was queued while the link was down.
        EXPECT_EQ(receiver.try_recv().status, RecvStatus::Empty);
    }
}

} // namespace
} // namespace kestrane
