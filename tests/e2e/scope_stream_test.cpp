// The stream button against the simulated IC-7300 through the real link: the
// radio's scope output goes on and its sweeps fill the waterfall; off again,
// and they stop.
#include "gui/app/connection.h"
#include "gui/app/intake.h"
#include "gui/scope/palettes.h"
#include "gui/scope/scope_controls.h"
#include "sim_radio.h"
#include "work_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using testing::SimRadio;
using testing::WorkDir;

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

TEST(ScopeStream, TheButtonStartsAndStopsTheRadiosSweeps) {
    WorkDir dir;
    SimRadio sim(dir.path().string());
    ASSERT_TRUE(sim.started());
    AppState app;
    app.link.port_name = sim.pty();
    ASSERT_FALSE(connect(app).has_value());
    // The connection sequence sends the stored flag (off) with the rest.
    ASSERT_TRUE(sim_reads(sim, "usb_mod", std::to_string(app.usb_tx_level), 15000ms));
    EXPECT_EQ(sim.state()["scope_out"], "0");

    toggle_scope_stream(app);
    EXPECT_TRUE(app.scope.enabled);
    EXPECT_TRUE(sim_reads(sim, "scope_on", "1", 10000ms));
    EXPECT_TRUE(sim_reads(sim, "scope_out", "1", 10000ms));
    // Real sweeps of 475 points fill the history, newest first, and colour the picture.
    ASSERT_TRUE(pump_until(
        app, [&] { return app.scope.history.size() >= 5; }, 20000ms));
    EXPECT_EQ(app.scope.waterfall_width, 475u);
    EXPECT_EQ(app.scope.history.front(), app.scope.spectrum);
    // The top row is the newest sweep in the palette's colours; its carriers stand above the noise.
    std::size_t above_threshold = 0;
    for (std::size_t p = 0; p < 475; ++p) {
        const Rgba c =
            level_colour(WaterfallPalette::Rainbow, amplitude_level(app.scope.spectrum[p], 25.0f, 1.0f));
        const std::uint8_t* pixel = &app.scope.image[p * 4];
        ASSERT_EQ((Rgba{pixel[0], pixel[1], pixel[2], pixel[3]}), c) << "point " << p;
        above_threshold += c != Rgba{0, 0, 0, 255};
    }
    EXPECT_GT(above_threshold, 10u);

    toggle_scope_stream(app);
    EXPECT_FALSE(app.scope.enabled);
    EXPECT_TRUE(sim_reads(sim, "scope_out", "0", 10000ms));
    // What was already on its way is taken in; then nothing more comes.
    pump_until(
        app, [] { return false; }, 500ms);
    const std::size_t rows = app.scope.history.size();
    const auto newest = app.scope.history.front();
    pump_until(
        app, [] { return false; }, 1500ms);
    EXPECT_EQ(app.scope.history.size(), rows);
    EXPECT_EQ(app.scope.history.front(), newest);
    disconnect(app);
}

} // namespace
} // namespace kestrane
