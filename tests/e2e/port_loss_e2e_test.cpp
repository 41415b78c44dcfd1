// The radio's port vanishing (the simulated radio closing its pseudo-terminal)
// in the middle of a sweep, of a burst of commands and of a transmission: the
// link is lost with its text, the PTT state is cleared, the worker's thread is
// gone, and a new connection works.
#include "gui/app/actions.h"
#include "gui/app/connection.h"
#include "gui/app/intake.h"
#include "gui/app/scope_controls.h"
#include "helpers/sim_radio.h"
#include "helpers/temp_folder.h"
#include "helpers/window_frames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::frames_until;
using test_support::Retry;
using test_support::SimRadio;
using Clock = std::chrono::steady_clock;

constexpr const char* kCatLost =
    "Liaison CAT perdue : l'émetteur ne répond plus (hors tension ou câble déconnecté)";

std::size_t threads_now() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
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
        const std::string retrying = std::string(kReconnectText) + " (";
        EXPECT_TRUE(app.status_line.starts_with(retrying + "Liaison série perdue : ") ||
                    app.status_line == retrying + kCatLost + ")")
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

void expect_lost_shown(const AppState& app) {
    EXPECT_TRUE(app.link_loss.has_value());
    EXPECT_TRUE(link_held(app)) << "\"Déconnecter\" must stay offered to stop the retries";
    for (std::uint8_t meter : {app.radio.meter_s, app.radio.meter_po, app.radio.meter_swr, app.radio.meter_alc, app.radio.meter_comp})
        EXPECT_EQ(meter, 0) << "a meter kept its last reading";
    const StreamButton stream = stream_button(app);
    EXPECT_STREQ(stream.label, "ACTIVER LE FLUX");
    EXPECT_FALSE(stream.lit);
    EXPECT_FALSE(stream.usable);
    EXPECT_TRUE(app.scope.enabled) << "the operator's choice is kept for the new link";
    EXPECT_TRUE(app.status_line.starts_with(kReconnectText)) << app.status_line;
}

// The radio's port behind a path of its own (as /dev/serial/by-id is): the radio
// goes (its port closed, or the radio silent) and comes back on the same path.
struct ReturnCase {
    const char* name;
    std::function<void(SimRadio&, const std::filesystem::path& path)> lose;
    // Brings a radio back on `path`; returns it when it is a new one.
    std::function<std::unique_ptr<SimRadio>(SimRadio&, const std::filesystem::path& path)> bring_back;
};

void point(const std::filesystem::path& path, const std::string& device) {
    std::filesystem::remove(path);
    std::filesystem::create_symlink(device, path);
}

const ReturnCase kReturns[] = {
    {"port closed, new radio",
     [](SimRadio& sim, const std::filesystem::path& path) {
         sim.command("close");
         // Its path goes with it, as a by-id name does: the closed terminal's name may
         // soon be another test's radio.
         std::filesystem::remove(path);
     },
     [](SimRadio&, const std::filesystem::path& path) {
         auto radio = std::make_unique<SimRadio>();
         if (radio->started()) point(path, radio->device());
         return radio;
     }},
    {"radio silent, then answering",
     [](SimRadio& sim, const std::filesystem::path&) { sim.command("silent on"); },
     [](SimRadio& sim, const std::filesystem::path&) {
         sim.command("silent off");
         return std::unique_ptr<SimRadio>();
     }},
};

TEST(LinkReturn, TheLossIsShownAndTheLinkComesBackByItself) {
    for (const ReturnCase& c : kReturns) {
        SCOPED_TRACE(c.name);
        test_support::TempFolder folder;
        SimRadio sim;
        ASSERT_TRUE(sim.started()) << sim.failure();
        const std::filesystem::path path = folder.path() / "radio";
        point(path, sim.device());
        AppState app;
        app.link.port_name = path.string();
        app.scope.enabled = true;
        ASSERT_EQ(connect(app), std::nullopt);
        ASSERT_TRUE(frames_until(
            app, [&] { return app.radio.meter_s != 0 && !app.scope.history.empty(); }, 15s));

        c.lose(sim, path);
        ASSERT_TRUE(frames_until(
            app, [&] { return app.link_loss.has_value(); }, 15s, Retry::Yes));
        expect_lost_shown(app);
        // At least one attempt goes by while the radio is away.
        const auto first_attempt = app.link_loss->next_attempt;
        ASSERT_TRUE(frames_until(
            app, [&] { return app.link_loss && app.link_loss->next_attempt != first_attempt; }, 15s,
            Retry::Yes));
        expect_lost_shown(app);

        const auto back = c.bring_back(sim, path);
        SimRadio& radio = back ? *back : sim;
        ASSERT_TRUE(radio.started()) << radio.failure();
        const std::size_t before = radio.frames().size();
        ASSERT_TRUE(frames_until(
            app, [&] { return app.link.connected && !app.link_loss; }, 20s, Retry::Yes))
            << app.status_line;
        EXPECT_EQ(app.status_line, kReconnectedText);
        // Polled again, and the stream follows scope_enabled again.
        EXPECT_TRUE(radio.wait_for_frame("FE FE 94 E0 15 02 FD", 10s, before).has_value());
        EXPECT_TRUE(frames_until(
            app, [&] { return app.radio.meter_s != 0; }, 10s));
        EXPECT_STREQ(stream_button(app).label, "DÉSACTIVER LE FLUX");

        // Lost again, then "Déconnecter": no more attempts.
        c.lose(radio, path);
        ASSERT_TRUE(frames_until(
            app, [&] { return app.link_loss.has_value(); }, 15s, Retry::Yes));
        disconnect(app);
        EXPECT_FALSE(app.link_loss.has_value());
        EXPECT_FALSE(link_held(app));
        EXPECT_FALSE(until_retry(app, Clock::now()).has_value());
        EXPECT_FALSE(retry_link(app, Clock::now() + std::chrono::minutes(1)));
        EXPECT_FALSE(app.link.connected);
    }
}

} // namespace
} // namespace kestrane
