// The panels' and the scope window's controls against the simulated IC-7300
// through the real link.
#include "database/database.h"
#include "gui/app/actions.h"
#include "gui/app/connection.h"
#include "gui/app/intake.h"
#include "gui/app/level_controls.h"
#include "gui/app/scope_controls.h"
#include "gui/app/startup.h"
#include "gui/app/tx_controls.h"
#include "gui/app/vfo_ops.h"
#include "helpers/sim_radio.h"
#include "helpers/temp_folder.h"
#include "scope/palettes.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::SimRadio;
using test_support::TempFolder;

const LevelControl& level_control(const std::string& label) {
    for (const LevelControl& c : kLevelControls)
        if (label == c.label) return c;
    throw std::invalid_argument(label);
}

// Runs the window's intake, as each frame does, until `done` holds or time runs out.
bool pump_until(AppState& app, const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        take_in(app);
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

bool sim_reads(SimRadio& sim, const std::string& key, const std::string& value,
               std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (sim.state()[key] == value) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

class PanelsSim : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.started());
        app_.link.port_name = sim_.device();
        app_.link.baud_rate = 115200;
        app_.connect_pushes_settings = true; // the radio starts from the record's values
        const auto error = connect(app_);
        ASSERT_FALSE(error.has_value()) << *error;
        ASSERT_TRUE(app_.link.connected);
        // The connection sequence has been written once the radio holds our AF gain.
        ASSERT_TRUE(sim_reads(sim_, "af", std::to_string(app_.radio.af_gain), 15000ms));
    }
    void TearDown() override {
        if (app_.link.connected) disconnect(app_);
    }

    TempFolder dir_;
    SimRadio sim_;
    AppState app_;
};

TEST_F(PanelsSim, LevelMovedWhileConnectedReachesTheRadio) {
    set_level(app_, level_control("Puissance Émission RF"), 77);
    EXPECT_TRUE(sim_reads(sim_, "rf_power", "77", 10000ms));
    set_level(app_, level_control("Modulation Carte Son USB (TX)"), 201);
    EXPECT_TRUE(sim_reads(sim_, "usb_mod", "201", 10000ms));
}

TEST_F(PanelsSim, RadioValueShowsInTheSliderOnlyAfterTheGuardWindow) {
    // The AF knob is turned on the radio's front panel.
    const std::uint8_t local_value = app_.radio.af_gain;
    const std::uint8_t radio_value = static_cast<std::uint8_t>(local_value + 40);
    mark_user_action(app_);
    sim_.command("level af " + std::to_string(radio_value));
    ASSERT_TRUE(sim_reads(sim_, "af", std::to_string(radio_value), 5000ms));

    // While the operator keeps working (a user action every 100 ms, longer than one
    // polling round of the level), every report of the radio's value is dropped.
    const auto busy_until = Clock::now() + 4500ms;
    while (Clock::now() < busy_until) {
        mark_user_action(app_);
        take_in(app_);
        ASSERT_EQ(app_.radio.af_gain, local_value);
        std::this_thread::sleep_for(100ms);
    }

    // Left alone, the slider takes the radio's reading, never sooner than 500 ms later.
    const auto stamp = app_.last_user_action;
    ASSERT_TRUE(pump_until(
        app_, [&] { return app_.radio.af_gain == radio_value; }, 15000ms));
    EXPECT_GE(Clock::now() - stamp, kGuardWindow);
}

TEST_F(PanelsSim, TransmitMetersMoveWhileTransmitting) {
    app_.radio.meter_po = app_.radio.meter_swr = app_.radio.meter_alc = app_.radio.meter_comp = 0;
    toggle_transmit(app_);
    ASSERT_TRUE(app_.radio.transmitting);
    ASSERT_TRUE(sim_reads(sim_, "ptt", "1", 10000ms));

    // Each meter must read above zero at some point and change while the carrier is up.
    std::set<int> po, swr, alc, comp;
    pump_until(
        app_,
        [&] {
            po.insert(app_.radio.meter_po);
            swr.insert(app_.radio.meter_swr);
            alc.insert(app_.radio.meter_alc);
            comp.insert(app_.radio.meter_comp);
            return po.size() > 2 && swr.size() > 2 && alc.size() > 2 && comp.size() > 2;
        },
        20000ms);
    EXPECT_GT(po.size(), 2u);
    EXPECT_GT(swr.size(), 2u);
    EXPECT_GT(alc.size(), 2u);
    EXPECT_GT(comp.size(), 2u);
    EXPECT_TRUE(app_.radio.transmitting);

    toggle_transmit(app_);
    EXPECT_TRUE(sim_reads(sim_, "ptt", "0", 10000ms));
}

TEST_F(PanelsSim, TheStreamButtonStartsAndStopsTheRadiosSweeps) {
    // The connection sequence sent the stored flag (off).
    EXPECT_EQ(sim_.state()["scope_out"], "0");
    toggle_scope_stream(app_);
    EXPECT_TRUE(app_.scope.enabled);
    EXPECT_TRUE(sim_reads(sim_, "scope_on", "1", 10000ms));
    EXPECT_TRUE(sim_reads(sim_, "scope_out", "1", 10000ms));

    // Real sweeps of 475 points fill the history, newest first; the ring's head row is the
    // newest in the palette's colours, its carriers above the noise.
    ASSERT_TRUE(pump_until(
        app_, [&] { return app_.scope.history.size() >= 5; }, 20000ms));
    EXPECT_EQ(app_.scope.waterfall_width, 475u);
    EXPECT_EQ(app_.scope.history.front(), app_.scope.spectrum);
    std::size_t above_threshold = 0;
    for (std::size_t p = 0; p < 475; ++p) {
        const Rgba c =
            level_colour(WaterfallPalette::Rainbow, amplitude_level(app_.scope.spectrum[p], 25.0f, 1.0f));
        const std::uint8_t* pixel = &app_.scope.image[(app_.scope.ring_head * 475 + p) * 4];
        ASSERT_EQ((Rgba{pixel[0], pixel[1], pixel[2], pixel[3]}), c) << "point " << p;
        above_threshold += c != Rgba{0, 0, 0, 255};
    }
    EXPECT_GT(above_threshold, 10u);

    toggle_scope_stream(app_);
    EXPECT_FALSE(app_.scope.enabled);
    EXPECT_TRUE(sim_reads(sim_, "scope_out", "0", 10000ms));
    // What was already on its way is taken in; then nothing more comes.
    pump_until(
        app_, [] { return false; }, 500ms);
    const auto rows = app_.scope.history;
    pump_until(
        app_, [] { return false; }, 1500ms);
    EXPECT_EQ(app_.scope.history, rows);
}

// "A / B": the radio selects the other VFO, and the window keeps it (the radio
// cannot be asked which VFO is selected: the one last selected is). After two
// frequency polls past the guard, both agree, and the exit saves both VFOs unexchanged.
TEST(PanelsSimVfo, AOverBSelectsTheOtherVfoOnTheRadio) {
    TempFolder dir;
    SimRadio sim;
    ASSERT_TRUE(sim.started());
    AppState app;
    start_up(app);
    app.link.port_name = sim.device();
    app.radio.vfo[0].hz = app.radio.active().hz = 7100000;
    app.radio.vfo[0].mode = app.radio.active().mode = Mode::Lsb;
    app.radio.vfo[1].hz = 14200000;
    app.radio.vfo[1].mode = Mode::Usb;
    app.radio.active_vfo = 0;
    app.connect_pushes_settings = true; // the radio set from the record
    ASSERT_FALSE(connect(app).has_value());
    ASSERT_TRUE(sim_reads(sim, "freq_b", "14200000", 15000ms));
    ASSERT_TRUE(sim_reads(sim, "vfo", "0", 15000ms));

    const std::size_t pressed_at = sim.frames().size();
    swap_vfo(app);
    ASSERT_TRUE(sim_reads(sim, "vfo", "1", 10000ms));

    // Two polls of the frequency after the press: the first answer has been taken in.
    const std::string frequency_query = "FE FE 94 E0 03 FD";
    const auto first = sim.wait_for_frame(frequency_query, 20000ms, pressed_at);
    ASSERT_TRUE(first);
    std::optional<std::size_t> second;
    pump_until(
        app,
        [&] {
            second = sim.wait_for_frame(frequency_query, 0ms, *first + 1);
            return second.has_value() && Clock::now() - app.last_user_action > 2 * kGuardWindow;
        },
        30000ms);
    ASSERT_TRUE(second);
    pump_until(
        app, [] { return false; }, 300ms);

    EXPECT_EQ(app.radio.active_vfo, 1);
    EXPECT_EQ(app.radio.active().hz, 14200000u);
    EXPECT_EQ(app.radio.active().mode, Mode::Usb);
    EXPECT_EQ(app.radio.vfo[0].hz, 7100000u);
    EXPECT_EQ(app.radio.vfo[1].hz, 14200000u);
    auto radio = sim.state();
    EXPECT_EQ(radio["freq_a"], "7100000");
    EXPECT_EQ(radio["freq_b"], "14200000");
    EXPECT_EQ(radio["mode_a"], "LSB");
    EXPECT_EQ(radio["mode_b"], "USB");

    shut_down(app);
    const SettingsMap stored = load_settings();
    EXPECT_EQ(stored.at("frequency_a"), "7100000");
    EXPECT_EQ(stored.at("frequency_b"), "14200000");
    EXPECT_EQ(stored.at("active_vfo"), "1");
    EXPECT_EQ(stored.at("frequency"), "14200000");
}

} // namespace
} // namespace kestrane
