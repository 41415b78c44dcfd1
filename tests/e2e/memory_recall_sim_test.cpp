// A recalled memory reaches the simulated IC-7300 through the real link as
// four frames in order: frequency, mode and filter, DATA, preamp.
#include "gui/app/connection.h"
#include "gui/app/memory_recall.h"
#include "helpers/sim_radio.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kestrane {
namespace {

using namespace std::chrono_literals;

TEST(MemoryRecallSim, FourFramesInOrderEvenForTheCurrentSettings) {
    test_support::TempFolder dir;
    test_support::SimRadio sim;
    ASSERT_TRUE(sim.started());
    AppState app;
    app.link.port_name = sim.device();
    app.connect_pushes_settings = true;
    ASSERT_EQ(connect(app), std::nullopt);
    // The connection sequence (29 commands, 30 frames) goes first.
    const auto before = sim.wait_for_frames(30, 15s).size();
    ASSERT_GE(before, 30u);

    const char* recalled[] = {
        "FE FE 94 E0 05 00 40 07 07 00 FD", // 7 074 000 Hz
        "FE FE 94 E0 06 00 03 FD",          // LSB, filter 3
        "FE FE 94 E0 1A 06 01 03 FD",       // DATA on, with the filter
        "FE FE 94 E0 16 02 02 FD",          // AMP2
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::size_t start = sim.frames().size();
        recall_memory(app, 7074000, Mode::Lsb, true, 3, 2);
        std::size_t from = start;
        for (const char* frame : recalled) {
            const auto at = sim.wait_for_frame(frame, 10s, from);
            ASSERT_TRUE(at) << frame << " not received after frame " << from;
            from = *at + 1;
        }
    }
    disconnect_and_wait(app, 2s);
}

} // namespace
} // namespace kestrane
