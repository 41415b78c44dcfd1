// The radio's port vanishing (the simulated radio closing its pseudo-terminal)
// in the middle of a sweep, of a burst of commands and of a transmission: the
// link is lost with its text, the PTT state is cleared, the worker's thread is
// gone, and a new connection works.
#include "gui/app/actions.h"
#include "gui/app/connection.h"
#include "gui/app/intake.h"
#include "helpers/sim_radio.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::SimRadio;
using Clock = std::chrono::steady_clock;

constexpr const char* kCatLost =
    "Liaison CAT perdue : l'émetteur ne répond plus (hors tension ou câble déconnecté)";

std::size_t threads_now() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// The window's intake about every 10 ms until `done` or the limit.
bool frames_until(AppState& app, const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        take_in(app);
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

struct LossCase {
    const char* name;
    // Brings the link into the state the port vanishes in; false if it could not.
    std::function<bool(AppState&, SimRadio&)> bring;
};

const LossCase kCases[] = {
    {"mid-sweep",
     [](AppState& app, SimRadio&) {
         app.scope.enabled = true;
         send_if_connected(app, cmd::SetScope{true});
         return frames_until(
             app, [&] { return app.scope.history.size() >= 2; }, 10s);
     }},
    {"mid-command",
     [](AppState& app, SimRadio&) {
         for (int i = 0; i < 200; ++i) send_if_connected(app, cmd::SetFrequency{7000000u + 10u * i});
         return true;
     }},
    {"mid-transmit",
     [](AppState& app, SimRadio& sim) {
         mark_user_action(app);
         app.radio.transmitting = true;
         send_if_connected(app, cmd::SetPtt{true});
         return sim.wait_for_frame("FE FE 94 E0 1C 00 01 FD", 5s).has_value();
     }},
};

TEST(PortLoss, TheLinkEndsCleanlyAndReconnects) {
    test_support::TempFolder folder;
    const std::size_t threads_before = threads_now();
    for (const LossCase& c : kCases) {
        SCOPED_TRACE(c.name);
        SimRadio sim;
        ASSERT_TRUE(sim.started()) << sim.failure();
        AppState app;
        app.link.port_name = sim.device();
        ASSERT_EQ(connect(app), std::nullopt);
        ASSERT_FALSE(sim.wait_for_frames(10, 10s).empty());
        ASSERT_TRUE(c.bring(app, sim));

        sim.command("close");
        ASSERT_TRUE(frames_until(
            app, [&] { return !app.link.connected; }, 15s));
        // The read error, or the silence when the platform reports none.
        EXPECT_TRUE(app.status_line.starts_with("Liaison série perdue : ") || app.status_line == kCatLost)
            << app.status_line;
        EXPECT_FALSE(app.radio.transmitting);
        EXPECT_FALSE(app.link.event_receiver.has_value());
        EXPECT_FALSE(app.link.command_sender.has_value());
        EXPECT_TRUE(frames_until(
            app, [&] { return threads_now() == threads_before; }, 5s))
            << threads_now() - threads_before << " thread(s) left behind";

        // A radio back on another port: the next connection works.
        SimRadio again;
        ASSERT_TRUE(again.started());
        app.link.port_name = again.device();
        ASSERT_EQ(connect(app), std::nullopt);
        EXPECT_GE(again.wait_for_frames(10, 10s).size(), 10u);
        EXPECT_TRUE(app.link.connected);
        EXPECT_TRUE(disconnect_and_wait(app, 2s));
    }
}

} // namespace
} // namespace kestrane
