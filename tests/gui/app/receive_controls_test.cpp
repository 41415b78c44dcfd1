#include "gui/app/receive_controls.h"
#include "helpers/eibi_lists_probe.h"
#include "helpers/panels_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrane {
namespace {

using test_support::CommandProbe;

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

std::uint8_t value_of(const SelectorRow& r, const char* choice) {
    for (const SelectorChoice& c : r.choices)
        if (std::string(c.label) == choice) return c.value;
    throw std::invalid_argument(choice);
}

TEST(ReceiveControls, MidSentAgainWhenAlreadySet) {
    AppState app = test_support::quiet_app();
    app.agc = 2;
    CommandProbe probe(app);
    const SelectorRow& agc = row("AGC:");
    agc.select(app, value_of(agc, "MID"));
    EXPECT_EQ(app.agc, 2);
    EXPECT_TRUE(test_support::stamped(app));
    EXPECT_EQ(probe.drain(), std::vector<RadioCommand>{cmd::SetAgc{2}});
}

TEST(ReceiveControls, FilterOnVfoBChangesOnlyVfoB) {
    AppState app = test_support::quiet_app();
    app.active_vfo = 1;
    app.mode = app.mode_b = Mode::Lsb;
    app.filter = app.filter_a = app.filter_b = 1;
    app.is_data_mode = app.is_data_mode_b = true;
    CommandProbe probe(app);
    const SelectorRow& filter = row("Filtre:");
    filter.select(app, value_of(filter, "FIL3"));
    EXPECT_EQ(app.filter, 3);
    EXPECT_EQ(app.filter_b, 3);
    EXPECT_EQ(app.filter_a, 1);
    const std::vector<RadioCommand> expected = {cmd::SetMode{0, 3}, cmd::SetDataMode{true}};
    EXPECT_EQ(probe.drain(), expected);
}

TEST(ReceiveControls, DataTwiceEndsUnchangedWithTwoCommands) {
    AppState app = test_support::quiet_app();
    CommandProbe probe(app);
    toggle_data_mode(app);
    EXPECT_TRUE(app.is_data_mode);
    EXPECT_TRUE(app.is_data_mode_a);
    EXPECT_FALSE(app.is_data_mode_b);
    toggle_data_mode(app);
    EXPECT_FALSE(app.is_data_mode);
    EXPECT_FALSE(app.is_data_mode_a);
    const std::vector<RadioCommand> expected = {cmd::SetDataMode{true}, cmd::SetDataMode{false}};
    EXPECT_EQ(probe.drain(), expected);
}

TEST(ReceiveControls, ModeButtonKeepsFrequencyAndSendsModeThenData) {
    const test_support::EibiListsProbe lists;
    AppState app = test_support::quiet_app();
    lists.mark(app);
    app.active_vfo = 1;
    app.frequency = app.frequency_b = 7100000;
    app.filter = app.filter_b = 2;
    CommandProbe probe(app);
    set_mode(app, Mode::Fm);
    EXPECT_EQ(app.mode, Mode::Fm);
    EXPECT_EQ(app.mode_b, Mode::Fm);
    EXPECT_EQ(app.mode_a, Mode::Usb);
    EXPECT_EQ(app.frequency, 7100000u);
    EXPECT_TRUE(lists.untouched(app));
    const std::vector<RadioCommand> expected = {cmd::SetMode{5, 2}, cmd::SetDataMode{false}};
    EXPECT_EQ(probe.drain(), expected);
}

TEST(ReceiveControls, PreampSendsItsValue) {
    AppState app = test_support::quiet_app();
    CommandProbe probe(app);
    const SelectorRow& preamp = row("P.AMP:");
    preamp.select(app, value_of(preamp, "AMP2"));
    preamp.select(app, value_of(preamp, "OFF"));
    EXPECT_EQ(app.preamp, 0);
    const std::vector<RadioCommand> expected = {cmd::SetPreamp{2}, cmd::SetPreamp{0}};
    EXPECT_EQ(probe.drain(), expected);
}

TEST(ReceiveControls, EachSwitchInvertsItsFieldAndSendsTheNewValue) {
    struct Case {
        const char* label;
        bool AppState::*field;
        RadioCommand on, off;
    };
    const Case cases[] = {
        {"NOISE BLANKER", &AppState::noise_blanker, cmd::SetNoiseBlanker{true}, cmd::SetNoiseBlanker{false}},
        {"NOISE REDUCTION", &AppState::noise_reduction, cmd::SetNoiseReduction{true},
         cmd::SetNoiseReduction{false}},
        {"ATT 20dB", &AppState::attenuator, cmd::SetAttenuator{true}, cmd::SetAttenuator{false}},
        {"TUNER INT.", &AppState::tuner, cmd::SetTuner{true}, cmd::SetTuner{false}},
    };
    for (const Case& c : cases) {
        AppState app = test_support::quiet_app();
        CommandProbe probe(app);
        toggle_switch(app, switch_control(c.label));
        EXPECT_TRUE(app.*c.field) << c.label;
        EXPECT_TRUE(test_support::stamped(app));
        toggle_switch(app, switch_control(c.label));
        EXPECT_FALSE(app.*c.field) << c.label;
        EXPECT_EQ(probe.drain(), (std::vector<RadioCommand>{c.on, c.off})) << c.label;
    }
}

} // namespace
} // namespace kestrane
