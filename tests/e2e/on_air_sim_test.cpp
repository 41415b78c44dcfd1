// The transmitter keyed on the simulated radio: a settings import, a memory
// recall and a band change are refused with their text, and nothing that would
// retune the radio or swap its VFOs reaches it until it is unkeyed; then the
// same clicks do.
#include "comm/civ_codec.h"
#include "gui/app/actions.h"
#include "gui/app/bands.h"
#include "gui/app/connection.h"
#include "gui/app/csv_actions.h"
#include "gui/app/memory_recall.h"
#include "gui/app/startup.h"
#include "gui/app/tx_controls.h"
#include "helpers/sim_radio.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::SimRadio;

constexpr std::size_t kSequenceFrames = 30;

// Frequency (05), mode (06), VFO (07), split (0F), data mode (1A 06), the other VFO (25, 26).
bool retunes(const std::string& frame) {
    for (const char* command : {"05 ", "06 ", "07 ", "0F ", "1A 06 ", "25 ", "26 "})
        if (frame.rfind(std::string("FE FE 94 E0 ") + command, 0) == 0) return true;
    return false;
}

TEST(OnAirWithRadio, ImportRecallAndBandWaitForTheUnkey) {
    test_support::TempFolder dir;
    SimRadio sim;
    ASSERT_TRUE(sim.started()) << sim.failure();
    AppState app;
    start_up(app);
    app.link.port_name = sim.device();
    ASSERT_EQ(connect(app), std::nullopt);
    ASSERT_GE(sim.wait_for_frames(kSequenceFrames, 10s).size(), kSequenceFrames);
    { std::ofstream("other.csv") << "key;value\nfrequency;7074000\nactive_vfo;1\nsplit_active;1\n"; }
    app.csv_settings_file = "other.csv";

    const struct {
        const char* name;
        std::function<void(AppState&)> click;
    } clicks[] = {
        {"settings import", import_settings_backup},
        {"memory", [](AppState& a) { recall_memory(a, 3650000, Mode::Lsb, false, 2, 0); }},
        {"band 15m", [](AppState& a) { press_band(a, kBands[6]); }},
    };
    // A level queued after a click marks where the click's own frames would be: the
    // frames from `from` up to it.
    const auto frames_up_to_a_marker = [&](std::uint8_t level, std::size_t from) {
        send_if_connected(app, cmd::SetAfGain{level});
        const auto marker = sim.wait_for_frame(
            test_support::hex(civ::command_frames(cmd::SetAfGain{level}, 1).front()), 30s, from);
        EXPECT_TRUE(marker);
        const auto frames = sim.frames();
        return std::vector<std::string>(frames.begin() + static_cast<long>(from),
                                        marker ? frames.begin() + static_cast<long>(*marker) + 1
                                               : frames.end());
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.name);
        const std::size_t before_key = sim.frames().size(); // taken first: the key may be logged at once
        set_transmit(app, true);
        const auto keyed = sim.wait_for_frame("FE FE 94 E0 1C 00 01 FD", 30s, before_key);
        ASSERT_TRUE(keyed);
        const std::string frequency = sim.state()["freq_a"];
        click.click(app);
        EXPECT_EQ(app.status_line, kRefusedOnAirText);
        for (const std::string& frame : frames_up_to_a_marker(33, *keyed))
            EXPECT_FALSE(retunes(frame)) << frame;
        EXPECT_EQ(sim.state()["ptt"], "1");
        EXPECT_EQ(sim.state()["freq_a"], frequency);

        set_transmit(app, false);
        const auto unkeyed = sim.wait_for_frame("FE FE 94 E0 1C 00 00 FD", 30s, *keyed);
        ASSERT_TRUE(unkeyed);
        app.status_line.clear();
        click.click(app);
        EXPECT_NE(app.status_line, kRefusedOnAirText);
        const auto after = frames_up_to_a_marker(34, *unkeyed);
        EXPECT_TRUE(std::any_of(after.begin(), after.end(), retunes)) << "the click did nothing once unkeyed";
    }
    disconnect_and_wait(app, 5s);
}

} // namespace
} // namespace kestrane
