/*
 * Drives the receive controls on a fresh quiet application record and checks both the record and
 * the commands captured by CommandProbe. Selector rows and switches are found by their displayed
 * label, and a choice's value comes from the row's own list, so the tests follow the tables rather
 * than fixed numbers. Each test builds its own record, so no state carries over between cases.
 */
#include "gui/app/receive_controls.h"
#include "helpers/eibi_lists_probe.h"
#include "helpers/panels_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrane {
namespace {

using test_support::CommandProbe;

// Finds the row by comparing label text. An unknown label throws, so a renamed or missing row
// fails the test at once.
const SelectorRow& row(const char* label) {
    for (const SelectorRow& r : kSelectorRows)
        if (std::string(r.label) == label) return r;
    throw std::invalid_argument(label);
}

const SwitchControl& switch_control(const char* label) {
    for (const SwitchControl& s : kSwitches)
        if (std::string(s.label) == label) return s;
    throw std::invalid_argument(label);
}

// Returns the value the row pairs with the choice label; "MID" on the AGC row gives the 2 expected
// back below.
std::uint8_t value_of(const SelectorRow& r, const char* choice) {
    for (const SelectorChoice& c : r.choices)
        if (std::string(c.label) == choice) return c.value;
    throw std::invalid_argument(choice);
}

TEST(ReceiveControls, MidSentAgainWhenAlreadySet) {
    AppState app = test_support::quiet_app();
    // The record already holds 2, the value MID maps to, so this shows that select still stamps
    // the record and sends SetAgc rather than skipping an unchanged value.
    app.radio.agc = 2;
    CommandProbe probe(app);
    const SelectorRow& agc = row("AGC:");
    agc.select(app, value_of(agc, "MID"));
    EXPECT_EQ(app.radio.agc, 2);
    EXPECT_TRUE(test_support::stamped(app));
    EXPECT_EQ(probe.drain(), std::vector<RadioCommand>{cmd::SetAgc{2}});
}

TEST(ReceiveControls, FilterOnVfoBChangesOnlyVfoB) {
    AppState app = test_support::quiet_app();
    app.radio.active_vfo = 1;
    // active() and vfo[1] are set alike so the record starts consistent with VFO B active. vfo[0]
    // also holds filter 1, so any write to it would show below.
    app.radio.active().mode = app.radio.vfo[1].mode = Mode::Lsb;
    app.radio.active().filter = app.radio.vfo[0].filter = app.radio.vfo[1].filter = 1;
    app.radio.active().data = app.radio.vfo[1].data = true;
    CommandProbe probe(app);
    const SelectorRow& filter = row("Filtre:");
    filter.select(app, value_of(filter, "FIL3"));
    EXPECT_EQ(app.radio.active().filter, 3);
    EXPECT_EQ(app.radio.vfo[1].filter, 3);
    EXPECT_EQ(app.radio.vfo[0].filter, 1);
    // A filter change resends the mode with the new filter, then the data flag, which stays true.
    // The mode travels as its number, 0 for LSB here.
    const std::vector<RadioCommand> expected = {cmd::SetMode{0, 3}, cmd::SetDataMode{true}};
    EXPECT_EQ(probe.drain(), expected);
}

TEST(ReceiveControls, DataTwiceEndsUnchangedWithTwoCommands) {
    AppState app = test_support::quiet_app();
    CommandProbe probe(app);
    // Only the active VFO, A here, takes the flag, and vfo[1] stays false.
    toggle_data_mode(app);
    EXPECT_TRUE(app.radio.active().data);
    EXPECT_TRUE(app.radio.vfo[0].data);
    EXPECT_FALSE(app.radio.vfo[1].data);
    toggle_data_mode(app);
    EXPECT_FALSE(app.radio.active().data);
    EXPECT_FALSE(app.radio.vfo[0].data);
    const std::vector<RadioCommand> expected = {cmd::SetDataMode{true}, cmd::SetDataMode{false}};
    EXPECT_EQ(probe.drain(), expected);
}

TEST(ReceiveControls, ModeButtonKeepsFrequencyAndSendsModeThenData) {
    const test_support::EibiListsProbe lists;
    AppState app = test_support::quiet_app();
    lists.mark(app);
    app.radio.active_vfo = 1;
    app.radio.active().hz = app.radio.vfo[1].hz = 7100000;
    app.radio.active().filter = app.radio.vfo[1].filter = 2;
    CommandProbe probe(app);
    set_mode(app, Mode::Fm);
    EXPECT_EQ(app.radio.active().mode, Mode::Fm);
    EXPECT_EQ(app.radio.vfo[1].mode, Mode::Fm);
    EXPECT_EQ(app.radio.vfo[0].mode, Mode::Usb);
    EXPECT_EQ(app.radio.active().hz, 7100000u);
    EXPECT_TRUE(lists.untouched(app));
    // In the same order as for the filter row, the mode number 5 for FM goes out with the kept
    // filter 2, then data is set off. The station lists stay as they were marked.
    const std::vector<RadioCommand> expected = {cmd::SetMode{5, 2}, cmd::SetDataMode{false}};
    EXPECT_EQ(probe.drain(), expected);
}

TEST(ReceiveControls, PreampSendsItsValue) {
    AppState app = test_support::quiet_app();
    CommandProbe probe(app);
    const SelectorRow& preamp = row("P.AMP:");
    preamp.select(app, value_of(preamp, "AMP2"));
    preamp.select(app, value_of(preamp, "OFF"));
    EXPECT_EQ(app.radio.preamp, 0);
    const std::vector<RadioCommand> expected = {cmd::SetPreamp{2}, cmd::SetPreamp{0}};
    EXPECT_EQ(probe.drain(), expected);
}

TEST(ReceiveControls, EachSwitchInvertsItsFieldAndSendsTheNewValue) {
    struct Case {
        const char* label;
        // A pointer to member lets one loop check each switch's own RadioState field.
        bool RadioState::*field;
        RadioCommand on, off;
    };
    const Case cases[] = {
        {"NOISE BLANKER", &RadioState::noise_blanker, cmd::SetNoiseBlanker{true},
         cmd::SetNoiseBlanker{false}},
        {"NOISE REDUCTION", &RadioState::noise_reduction, cmd::SetNoiseReduction{true},
         cmd::SetNoiseReduction{false}},
        {"ATT 20dB", &RadioState::attenuator, cmd::SetAttenuator{true}, cmd::SetAttenuator{false}},
        {"TUNER INT.", &RadioState::tuner, cmd::SetTuner{true}, cmd::SetTuner{false}},
    };
    for (const Case& c : cases) {
        AppState app = test_support::quiet_app();
        CommandProbe probe(app);
        // Two toggles from the default false turn the switch on and then off, and each toggle
        // sends the new value in that order.
        toggle_switch(app, switch_control(c.label));
        EXPECT_TRUE(app.radio.*c.field) << c.label;
        EXPECT_TRUE(test_support::stamped(app));
        toggle_switch(app, switch_control(c.label));
        EXPECT_FALSE(app.radio.*c.field) << c.label;
        EXPECT_EQ(probe.drain(), (std::vector<RadioCommand>{c.on, c.off})) << c.label;
    }
}

} // namespace
} // namespace kestrane
