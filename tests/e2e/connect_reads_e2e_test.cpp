// Connecting to a radio that was used on its own since the last run: the panel
// reads it and changes nothing on it, never keys it, and asks before switching it off.
#include "comm/poll_schedule.h"
#include "database/database.h"
#include "gui/app/connection.h"
#include "gui/app/intake.h"
#include "gui/app/settings.h"
#include "gui/app/tx_controls.h"
#include "helpers/distinct_state.h"
#include "helpers/sim_radio.h"
#include "helpers/temp_folder.h"
#include "helpers/window_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::frames_until;
using test_support::SimRadio;
using test_support::TempFolder;

std::string hex_of(const civ::Query& query) {
    const auto frame = query.frame();
    return test_support::hex(std::vector<std::uint8_t>(frame.begin(), frame.end()));
}

// What a panel that only reads may write: its polls, the reads of both VFOs, and
// the scope stream switched as scope_enabled says.
std::set<std::string> reads_and_scope(bool scope) {
    std::set<std::string> allowed;
    for (const civ::Query* q : kRotation) allowed.insert(hex_of(*q));
    for (const civ::Query* q : kTransmitMeters) allowed.insert(hex_of(*q));
    for (const civ::Query* q :
         {&civ::query::kSMeter, &civ::query::kTransmitState, &civ::query::kSelectedFrequency,
          &civ::query::kSelectedMode, &civ::query::kOtherFrequency, &civ::query::kOtherMode})
        allowed.insert(hex_of(*q));
    const std::string on = scope ? "01" : "00";
    allowed.insert("FE FE 94 E0 27 10 " + on + " FD");
    allowed.insert("FE FE 94 E0 27 11 " + on + " FD");
    return allowed;
}

// The radio as its operator left it: every value away from the stored record's.
const char* const kRadioChanges[] = {
    "transceive off",    "freq 3650000",   "mode USB 3",
    "data on",           "vfo b",          "freq 21074000",
    "mode AM 1",         "vfo a",          "level af 33",
    "level rf 201",      "level sql 5",    "level nb_level 77",
    "level nr_level 88", "level mic 98",   "level comp 11",
    "level monitor 12",  "level power 25", "level usb_af 44",
    "level usb_mod 55",  "nr on",
};

TEST(ConnectReads, TheRadioIsReadAndAdoptedAndNothingOnItChanges) {
    TempFolder dir;
    (void)init_and_load_memories(); // memories.db, for the exit save
    SimRadio sim;
    ASSERT_TRUE(sim.started()) << sim.failure();
    for (const char* change : kRadioChanges) ASSERT_TRUE(sim.command(change)) << change;
    const auto radio_before = sim.state();

    AppState app = test_support::distinct_state();
    app.radio.active_vfo = 0; // the radio's selected VFO is A as well
    app.link.port_name = sim.device();
    // The record once it holds the radio's values (preamp 1, AGC MID and the
    // switches off are the radio's own).
    AppState expected = test_support::radio_record({.a = {3650000, Mode::Usb, 3, true},
                                                    .b = {21074000, Mode::Am, 1, false},
                                                    .active_vfo = 0,
                                                    .split = false,
                                                    .levels = {33, 201, 5, 77, 88, 98, 11, 12, 25, 44, 55},
                                                    .preamp = 1,
                                                    .agc = 2,
                                                    .attenuator = false,
                                                    .tuner = false,
                                                    .noise_blanker = false,
                                                    .noise_reduction = true},
                                                   test_support::distinct_state());
    expected.link.port_name = app.link.port_name;

    ASSERT_EQ(connect(app), std::nullopt);
    EXPECT_TRUE(frames_until(
        app, [&] { return settings_pairs(app) == settings_pairs(expected); }, 15s));
    EXPECT_EQ(settings_pairs(app), settings_pairs(expected));
    // The mode polls that follow (04, without the data flag) keep the flag read at connect.
    const auto mode_poll = sim.wait_for_frame("FE FE 94 E0 04 FD", 10s);
    ASSERT_TRUE(mode_poll.has_value());
    sim.wait_for_frames(*mode_poll + 10, 10s);
    frames_until(
        app, [] { return false; }, 200ms);
    EXPECT_EQ(settings_pairs(app), settings_pairs(expected));
    ASSERT_TRUE(disconnect_and_wait(app, 2s));

    const std::set<std::string> allowed = reads_and_scope(app.scope.enabled);
    const auto frames = sim.frames();
    // At connect, both VFOs are read without selecting either.
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[0], "FE FE 94 E0 25 00 FD");
    for (const std::string& frame : frames)
        // PTT off: the disconnect's, sent whatever the record says.
        EXPECT_TRUE(allowed.contains(frame) || frame == "FE FE 94 E0 1C 00 00 FD") << "written: " << frame;
    auto radio_after = sim.state();
    radio_after.erase("scope_on");
    radio_after.erase("scope_out");
    auto unchanged = radio_before;
    unchanged.erase("scope_on");
    unchanged.erase("scope_out");
    EXPECT_EQ(radio_after, unchanged);

    // The exit save stores what the radio holds.
    ASSERT_EQ(save_all_settings(app), std::nullopt);
    const SettingsMap stored = load_settings();
    for (const auto& [key, text] : settings_pairs(expected)) {
        ASSERT_TRUE(stored.contains(key)) << key;
        EXPECT_EQ(stored.at(key), text) << key;
    }
}

// Whichever way the connection goes, a LOCK (or a key) left on while disconnected
// is dropped: connecting never keys the transmitter.
TEST(ConnectReads, ConnectingNeverKeys) {
    for (const bool push : {false, true}) {
        SCOPED_TRACE(push ? "settings applied" : "radio read");
        TempFolder dir;
        SimRadio sim;
        ASSERT_TRUE(sim.started()) << sim.failure();
        AppState app;
        app.connect_pushes_settings = push;
        app.link.port_name = sim.device();
        toggle_tx_lock(app);
        toggle_transmit(app); // "TX ACTIF" while disconnected
        app.ptt_held_by_space = true;
        ASSERT_TRUE(app.radio.transmitting && app.tx_lock);

        ASSERT_EQ(connect(app), std::nullopt);
        EXPECT_FALSE(app.radio.transmitting);
        EXPECT_FALSE(app.tx_lock);
        EXPECT_FALSE(app.ptt_held_by_space);
        ASSERT_GE(sim.wait_for_frames(60, 10s).size(), 60u);
        frames_until(
            app, [] { return false; }, 300ms);
        EXPECT_FALSE(app.radio.transmitting);
        const auto frames = sim.frames();
        EXPECT_EQ(std::find(frames.begin(), frames.end(), "FE FE 94 E0 1C 00 01 FD"), frames.end())
            << "the transmitter was keyed";
        EXPECT_EQ(sim.state("ptt"), "0");

        // Keyed while connected, then away: the record is at receive again.
        toggle_tx_lock(app);
        set_transmit(app, true);
        disconnect(app);
        EXPECT_FALSE(app.radio.transmitting);
        EXPECT_FALSE(app.tx_lock);
        EXPECT_FALSE(app.ptt_held_by_space);
        ASSERT_TRUE(disconnect_and_wait(app, 2s));
    }
}

TEST(PowerOff, AsksFirstAndSwitchesOffOnlyOnYes) {
    TempFolder dir;
    SimRadio sim;
    ASSERT_TRUE(sim.started()) << sim.failure();
    AppState app;
    ask_power_off(app); // nothing to switch off
    EXPECT_FALSE(app.power_off_asked);

    app.link.port_name = sim.device();
    ASSERT_EQ(connect(app), std::nullopt);
    ask_power_off(app);
    EXPECT_TRUE(app.power_off_asked);
    answer_power_off(app, false);
    EXPECT_FALSE(app.power_off_asked);
    EXPECT_TRUE(app.link.connected);
    // A stray second answer switches nothing off.
    answer_power_off(app, true);
    EXPECT_TRUE(app.link.connected);
    ASSERT_GE(sim.wait_for_frames(40, 10s).size(), 40u);
    EXPECT_EQ(sim.state("powered"), "1");

    ask_power_off(app);
    answer_power_off(app, true);
    EXPECT_FALSE(app.link.connected);
    EXPECT_TRUE(sim.wait_for_frame("FE FE 94 E0 18 00 FD", 5s).has_value());
    const auto frames = sim.frames();
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "FE FE 94 E0 18 00 FD"), 1);
}

} // namespace
} // namespace kestrane
