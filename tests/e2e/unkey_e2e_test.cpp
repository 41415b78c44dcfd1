// The window's own unkeys against the real link worker and the simulated radio:
// the release of Space as the key callback sees it, with no frame drawn after it
// (the window thread busy), and "Déconnecter"; each behind a backlog the window
// had queued, which PTT off overtakes.
#include "comm/civ_codec.h"
#include "gui/app/actions.h"
#include "gui/app/connection.h"
#include "gui/app/keys.h"
#include "helpers/sim_radio.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::SimRadio;

constexpr const char* kKey = "FE FE 94 E0 1C 00 01 FD";
constexpr const char* kUnkey = "FE FE 94 E0 1C 00 00 FD";
constexpr std::size_t kSequenceFrames = 30;

TEST(UnkeyAhead, SpaceReleaseAndDisconnectUnkeyAheadOfTheBacklog) {
    enum class How { SpaceReleased, Disconnected };
    const struct {
        const char* name;
        How how;
    } cases[] = {{"Space released", How::SpaceReleased}, {"Déconnecter", How::Disconnected}};
    const std::string last_gain = test_support::hex(civ::command_frames(cmd::SetAfGain{49}, 1).front());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempFolder dir;
        SimRadio sim;
        ASSERT_TRUE(sim.started()) << sim.failure();
        AppState app;
        app.link.port_name = sim.device();
        ASSERT_EQ(connect(app), std::nullopt);
        ASSERT_GE(sim.wait_for_frames(kSequenceFrames, 10s).size(), kSequenceFrames);

        handle_space(app, SpaceInput{.pressed = true, .pointer_in_window = true});
        const auto keyed = sim.wait_for_frame(kKey, 10s);
        ASSERT_TRUE(keyed);
        for (int i = 0; i < 50; ++i) send_if_connected(app, cmd::SetAfGain{static_cast<std::uint8_t>(i)});

        const auto began = std::chrono::steady_clock::now();
        if (c.how == How::SpaceReleased)
            on_space_released(app, true, false); // the callback's part; no frame follows yet
        else
            disconnect(app);
        const auto unkeyed = sim.wait_for_frame(kUnkey, 10s, *keyed);
        const auto took = std::chrono::steady_clock::now() - began;
        ASSERT_TRUE(unkeyed) << "the transmitter stayed keyed";
        std::printf(
            "PTT off on the wire %lld ms after %s, behind a backlog\n",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
            c.name);
        const auto backlog_end = sim.wait_for_frame(last_gain, 10s, *keyed);
        ASSERT_TRUE(backlog_end);
        EXPECT_LT(*unkeyed, *backlog_end) << "the unkey waited for the backlog";
        for (std::size_t i = *unkeyed; i < sim.frames().size(); ++i) EXPECT_NE(sim.frames()[i], kKey);

        if (c.how == How::SpaceReleased) {
            // The frame, once drawn, records the release as always.
            EXPECT_TRUE(app.radio.transmitting);
            handle_space(app, SpaceInput{.released = true, .pointer_in_window = true});
            EXPECT_FALSE(app.radio.transmitting);
            disconnect_and_wait(app, 5s);
        }
        EXPECT_EQ(sim.state()["ptt"], "0");
    }
}

} // namespace
} // namespace kestrane
