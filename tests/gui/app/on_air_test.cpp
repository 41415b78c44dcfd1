// While the transmitter is keyed: every control that would swap the VFO, change
// the mode or jump to another frequency is refused with its text and sends
// nothing; tuning by the wheel stays, as on the radio. The same controls work
// once unkeyed.
#include "gui/app/actions.h"
#include "gui/app/bands.h"
#include "gui/app/keys.h"
#include "gui/app/memory_recall.h"
#include "gui/app/receive_controls.h"
#include "gui/app/vfo_ops.h"
#include "helpers/panels_probe.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace kestrane {
namespace {

// What the radio's tuning is made of in the record.
auto tuning(const AppState& app) {
    return std::tuple(app.radio.active().hz, app.radio.vfo[0].hz, app.radio.vfo[1].hz, app.radio.active().mode, app.radio.vfo[0].mode, app.radio.vfo[1].mode,
                      app.radio.active().data, app.radio.vfo[0].data, app.radio.vfo[1].data, app.radio.active().filter, app.radio.active_vfo,
                      app.radio.split, app.radio.preamp);
}

const struct {
    const char* name;
    std::function<void(AppState&)> act;
} kOnAirControls[] = {
    {"band 40m", [](AppState& a) { press_band(a, kBands[2]); }},
    {"EiBi station", [](AppState& a) { go_to(a, 9420000, Mode::Am); }},
    {"memory", [](AppState& a) { recall_memory(a, 3650000, Mode::Lsb, true, 2, 1); }},
    {"VFO B", [](AppState& a) { select_vfo(a, 1); }},
    {"A / B", swap_vfo},
    {"A = B", equalize_vfo},
    {"SPLIT", toggle_split},
    {"mode CW", [](AppState& a) { set_mode(a, Mode::Cw); }},
    {"DATA", toggle_data_mode},
};

TEST(OnAir, EveryControlThatRetunesIsRefusedWhileTransmittingAndWorksOnceUnkeyed) {
    for (const auto& control : kOnAirControls) {
        SCOPED_TRACE(control.name);
        AppState app = test_support::quiet_app();
        app.radio.vfo[1].hz = 7074000;
        test_support::CommandProbe probe(app);
        app.radio.transmitting = true;
        const auto before = tuning(app);
        control.act(app);
        EXPECT_EQ(tuning(app), before);
        EXPECT_TRUE(probe.drain().empty());
        EXPECT_EQ(app.status_line, kRefusedOnAirText);

        app.radio.transmitting = false;
        app.status_line.clear();
        control.act(app);
        EXPECT_NE(tuning(app), before);
        EXPECT_FALSE(probe.drain().empty());
        EXPECT_EQ(app.status_line, "");
    }
}

// The radio tunes while transmitting: the wheel, the knob and the arrows still do.
TEST(OnAir, TuningStaysAllowedWhileTransmitting) {
    AppState app = test_support::quiet_app();
    test_support::CommandProbe probe(app);
    app.radio.transmitting = true;
    app.vfo_hovered = true;
    handle_tuning(app, TuningInput{.wheel = 1.0f});
    drag_knob(app, kKnobPointsPerStep, 0.0f);
    handle_tuning(app, TuningInput{.up = true});
    EXPECT_EQ(app.radio.active().hz, 14074030u);
    EXPECT_EQ(probe.drain(),
              (std::vector<RadioCommand>{cmd::SetFrequency{14074010}, cmd::SetFrequency{14074020},
                                         cmd::SetFrequency{14074030}}));
    EXPECT_NE(app.status_line, kRefusedOnAirText);
}

} // namespace
} // namespace kestrane
