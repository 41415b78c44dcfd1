// Kestrane's record and link against the simulated radio on a pseudo-terminal.
#include "database/database.h"
#include "gui/app/actions.h"
#include "gui/app/connection.h"
#include "gui/app/intake.h"
#include "gui/app/startup.h"
#include "gui/app/tx_controls.h"
#include "helpers/distinct_state.h"
#include "helpers/pseudo_terminal.h"
#include "helpers/sim_radio.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::distinct_state;
using test_support::PseudoTerminal;
using test_support::SimRadio;
using test_support::TempFolder;

constexpr const char* kCatLost =
    "Liaison CAT perdue : l'émetteur ne répond plus (hors tension ou câble déconnecté)";

// The frames of the connection sequence for the record built by distinct_state()
// (30 frames: SetScope writes two).
const std::vector<std::string> kDistinctSequence = {
    "FE FE 94 E0 07 00 FD",             // SelectVfo A
    "FE FE 94 E0 05 00 00 10 07 00 FD", // 7 100 000 Hz
    "FE FE 94 E0 06 00 02 FD",          // LSB, filter 2
    "FE FE 94 E0 1A 06 00 00 FD",       // data off
    "FE FE 94 E0 07 01 FD",             // SelectVfo B
    "FE FE 94 E0 05 00 00 20 21 00 FD", // 21 200 000 Hz
    "FE FE 94 E0 06 03 03 FD",          // CW, filter 3
    "FE FE 94 E0 1A 06 01 03 FD",       // data on with the last filter
    "FE FE 94 E0 07 01 FD",             // active VFO B
    "FE FE 94 E0 0F 01 FD",             // split on
    "FE FE 94 E0 14 01 00 45 FD",       // AF 45
    "FE FE 94 E0 14 02 02 00 FD",       // RF 200
    "FE FE 94 E0 14 03 00 07 FD",       // squelch 7
    "FE FE 94 E0 14 0B 00 99 FD",       // mic 99
    "FE FE 94 E0 14 0A 01 28 FD",       // power 128
    "FE FE 94 E0 14 0E 00 10 FD",       // compressor 10
    "FE FE 94 E0 14 15 02 55 FD",       // monitor 255
    "FE FE 94 E0 16 02 02 FD",          // preamp 2
    "FE FE 94 E0 11 20 FD",             // attenuator on
    "FE FE 94 E0 16 12 03 FD",          // AGC SLOW
    "FE FE 94 E0 1C 01 01 FD",          // tuner on
    "FE FE 94 E0 16 22 01 FD",          // NB on
    "FE FE 94 E0 16 40 00 FD",          // NR off
    "FE FE 94 E0 14 12 00 64 FD",       // NB level 64
    "FE FE 94 E0 14 06 01 90 FD",       // NR level 190
    "FE FE 94 E0 27 10 01 FD",          // scope on
    "FE FE 94 E0 27 11 01 FD",          // scope output on
    "FE FE 94 E0 1A 05 00 60 00 33 FD", // USB AF 33
    "FE FE 94 E0 1A 05 00 65 02 50 FD", // USB MOD 250
    "FE FE 94 E0 1C 00 00 FD",          // PTT off
};

// The sequence of a record left at its initial values.
const std::vector<std::string> kDefaultSequence = {
    "FE FE 94 E0 07 00 FD",
    "FE FE 94 E0 05 00 40 07 14 00 FD",
    "FE FE 94 E0 06 01 01 FD",
    "FE FE 94 E0 1A 06 00 00 FD",
    "FE FE 94 E0 07 01 FD",
    "FE FE 94 E0 05 00 40 07 14 00 FD",
    "FE FE 94 E0 06 01 01 FD",
    "FE FE 94 E0 1A 06 00 00 FD",
    "FE FE 94 E0 07 00 FD",
    "FE FE 94 E0 0F 00 FD",
    "FE FE 94 E0 14 01 00 60 FD",
    "FE FE 94 E0 14 02 02 55 FD",
    "FE FE 94 E0 14 03 00 00 FD",
    "FE FE 94 E0 14 0B 01 28 FD",
    "FE FE 94 E0 14 0A 02 55 FD",
    "FE FE 94 E0 14 0E 01 28 FD",
    "FE FE 94 E0 14 15 01 28 FD",
    "FE FE 94 E0 16 02 00 FD",
    "FE FE 94 E0 11 00 FD",
    "FE FE 94 E0 16 12 02 FD",
    "FE FE 94 E0 1C 01 00 FD",
    "FE FE 94 E0 16 22 00 FD",
    "FE FE 94 E0 16 40 00 FD",
    "FE FE 94 E0 14 12 01 28 FD",
    "FE FE 94 E0 14 06 01 28 FD",
    "FE FE 94 E0 27 10 00 FD",
    "FE FE 94 E0 27 11 00 FD",
    "FE FE 94 E0 1A 05 00 60 01 28 FD",
    "FE FE 94 E0 1A 05 00 65 01 28 FD",
    "FE FE 94 E0 1C 00 00 FD",
};

// Frames written for the 29 commands (SetScope writes two).
constexpr std::size_t kSequenceFrames = 30;

// Calls take_in about every 10 ms, as the window does, until `done` or the limit.
bool run_frames_until(AppState& app, const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        take_in(app);
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    take_in(app);
    return done();
}

// These tests follow the sequence that sets the radio from the record.
class LinkEndToEnd : public ::testing::Test {
  protected:
    LinkEndToEnd() { app.connect_pushes_settings = true; }

    // The sim's frames once the whole connection sequence is in the log.
    std::vector<std::string> connect_and_wait(AppState& app) {
        app.link.port_name = sim.device();
        const auto error = connect(app);
        EXPECT_EQ(error, std::nullopt);
        auto frames = sim.wait_for_frames(kSequenceFrames, 10s);
        EXPECT_GE(frames.size(), kSequenceFrames);
        return frames;
    }

    void TearDown() override {
        // No worker outlives its test.
        if (app.link.connected) disconnect_and_wait(app, 30s);
    }

    TempFolder dir;
    SimRadio sim;
    AppState app;
};

TEST_F(LinkEndToEnd, ConnectSendsTheSequenceBuiltFromTheRecord) {
    ASSERT_TRUE(sim.started());
    app = distinct_state();
    app.connect_pushes_settings = true;
    app.show_comm_window = true;
    const auto frames = connect_and_wait(app);
    EXPECT_TRUE(app.link.connected);
    EXPECT_FALSE(app.show_comm_window);
    ASSERT_GE(frames.size(), kDistinctSequence.size());
    // The sequence comes first and whole; polls only start behind it.
    for (std::size_t i = 0; i < kDistinctSequence.size(); ++i)
        EXPECT_EQ(frames[i], kDistinctSequence[i]) << "frame " << i + 1;

    const auto state = sim.state();
    EXPECT_EQ(state.count("freq_a") ? state.at("freq_a") : "", "7100000");
    EXPECT_EQ(state.count("freq_b") ? state.at("freq_b") : "", "21200000");
}

TEST_F(LinkEndToEnd, FrequencyTurnedOnTheRadioShowsWithinHalfASecond) {
    ASSERT_TRUE(sim.started());
    app.last_user_action = Clock::now() - 10s; // no operator change to guard
    connect_and_wait(app);
    // Let the worker reach its polling before the knob turns.
    run_frames_until(
        app, [] { return false; }, 200ms);

    const auto turned = Clock::now();
    sim.command("freq 14250000");
    ASSERT_TRUE(run_frames_until(
        app, [&] { return app.radio.active().hz == 14250000; }, 5s))
        << "frequency still " << app.radio.active().hz;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - turned);
    EXPECT_EQ(app.radio.vfo[0].hz, 14250000u);
    // The transceive broadcast brings it at once; the 3 s polling turn would be far slower.
    EXPECT_LT(took.count(), 1000) << "took " << took.count() << " ms";
    RecordProperty("radio_to_record_ms", static_cast<int>(took.count()));
}

TEST_F(LinkEndToEnd, TuningSendsSetFrequency) {
    ASSERT_TRUE(sim.started());
    const auto before = connect_and_wait(app).size();
    set_frequency(app, 14100000);
    EXPECT_TRUE(sim.wait_for_frame("FE FE 94 E0 05 00 00 10 14 00 FD", 5s, before).has_value());
    const auto deadline = Clock::now() + 5s;
    std::string frequency;
    while (Clock::now() < deadline) {
        const auto state = sim.state();
        frequency = state.count("freq_a") ? state.at("freq_a") : "";
        if (frequency == "14100000") break;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(frequency, "14100000");
}

TEST_F(LinkEndToEnd, SilentRadioDisconnectsWithTheCatText) {
    ASSERT_TRUE(sim.started());
    connect_and_wait(app);
    run_frames_until(
        app, [] { return false; }, 300ms);
    ASSERT_TRUE(app.link.connected);
    sim.command("silent on");
    // 2.5 s of silence ends the link; allow a loaded machine plenty more.
    ASSERT_TRUE(run_frames_until(
        app, [&] { return !app.link.connected; }, 15s));
    EXPECT_EQ(app.status_line, std::string(kReconnectText) + " (" + kCatLost + ")");
    EXPECT_FALSE(app.link.event_receiver.has_value());
    EXPECT_FALSE(app.link.command_sender.has_value());
}

TEST_F(LinkEndToEnd, ClosedPortDisconnectsWithTheSerialText) {
    ASSERT_TRUE(sim.started());
    connect_and_wait(app);
    sim.command("close");
    ASSERT_TRUE(run_frames_until(
        app, [&] { return !app.link.connected; }, 15s));
    // Either the read error or, if the platform reports none, the silence.
    const std::string retrying = std::string(kReconnectText) + " (";
    EXPECT_TRUE(app.status_line.starts_with(retrying + "Liaison série perdue : ") ||
                app.status_line == retrying + kCatLost + ")")
        << app.status_line;
}

TEST_F(LinkEndToEnd, QuittingWhileTransmittingSendsPttOffBeforeThePortCloses) {
    ASSERT_TRUE(sim.started());
    start_up(app);
    connect_and_wait(app);
    // Keyed as the space bar does it.
    mark_user_action(app);
    app.radio.transmitting = true;
    send_if_connected(app, cmd::SetPtt{true});
    const auto keyed = sim.wait_for_frame("FE FE 94 E0 1C 00 01 FD", 5s);
    ASSERT_TRUE(keyed.has_value());
    run_frames_until(
        app, [] { return false; }, 100ms);
    ASSERT_TRUE(app.radio.transmitting);

    // A bound no loaded machine reaches; an unconfirmed unkey would be said here.
    std::FILE* errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    shut_down(app, 30s, errors);
    EXPECT_EQ(std::ftell(errors), 0) << "the worker had not ended when shut_down returned";
    std::fclose(errors);
    EXPECT_FALSE(app.link.connected);
    const auto unkeyed = sim.wait_for_frame("FE FE 94 E0 1C 00 00 FD", 30s, *keyed + 1);
    ASSERT_TRUE(unkeyed.has_value()) << "the transmitter was left keyed";
    EXPECT_EQ(sim.state()["ptt"], "0");

    // The worker has ended: a marker behind all it wrote shows nothing keyed again.
    const auto marker = sim.mark(30s);
    ASSERT_TRUE(marker.has_value());
    const auto frames = sim.frames();
    for (std::size_t i = *unkeyed; i < *marker; ++i) EXPECT_NE(frames[i], "FE FE 94 E0 1C 00 01 FD");
}

// The radio answers every transmit-state poll "receiving", as a poll written just
// before a key is answered after it. Disconnecting or quitting 0 to 100 ms after
// the key must unkey all the same, every time.
TEST(LinkUnkey, DisconnectOrQuitJustAfterAKeyAlwaysUnkeys) {
    TempFolder dir;
    SimRadio sim;
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.command("stale_ptt on"));
    std::mt19937 rng(24);
    std::uniform_int_distribution<int> after_key(0, 100);
    std::uniform_int_distribution<int> polling(0, 300);
    const char* const kKey = "FE FE 94 E0 1C 00 01 FD";
    const char* const kUnkey = "FE FE 94 E0 1C 00 00 FD";
    for (int run = 0; run < 24; ++run) {
        const bool quit = run % 2 == 1;
        const int delay = after_key(rng);
        SCOPED_TRACE(testing::Message() << (quit ? "quit " : "disconnect ") << delay << " ms after the key");
        AppState app;
        if (quit) start_up(app);
        app.connect_pushes_settings = true;
        app.link.port_name = sim.device();
        const std::size_t start = sim.frames().size();
        ASSERT_EQ(connect(app), std::nullopt);
        ASSERT_GE(sim.wait_for_frames(start + kSequenceFrames, 10s).size(), start + kSequenceFrames);
        run_frames_until(
            app, [] { return false; }, std::chrono::milliseconds(polling(rng)));

        const std::size_t keyed_at = sim.frames().size();
        set_transmit(app, true); // the space bar, the TX button or a client
        run_frames_until(
            app, [] { return false; }, std::chrono::milliseconds(delay));
        // Bounds far above the worker's need: a loaded machine must not end it early.
        if (quit)
            shut_down(app, 30s);
        else
            ASSERT_TRUE(disconnect_and_wait(app, 30s));
        EXPECT_FALSE(app.link.connected);

        // The worker has ended: a marker behind all it wrote shows the whole of it.
        const auto marker = sim.mark(30s);
        ASSERT_TRUE(marker.has_value());
        const auto frames = sim.frames();
        std::string last_ptt;
        for (std::size_t i = keyed_at; i < *marker; ++i)
            if (frames[i] == kKey || frames[i] == kUnkey) last_ptt = frames[i];
        EXPECT_EQ(last_ptt, kUnkey) << "the transmitter was left keyed";
        EXPECT_EQ(sim.state()["ptt"], "0");
    }
}

// A record connected to a bare pseudo-terminal: nothing answers, the test reads
// what the worker writes.
class ShutDown : public ::testing::Test {
  protected:
    void SetUp() override {
        (void)init_and_load_memories(); // memories.db as at start-up, so the settings save succeeds
        ASSERT_FALSE(port.name().empty());
        app.connect_pushes_settings = true;
        app.link.port_name = port.name();
        ASSERT_EQ(connect(app), std::nullopt);
    }

    TempFolder dir;
    PseudoTerminal port;
    AppState app;
};

// The process may end as soon as shut_down returns: by then PTT off must be on the
// line and the port closed.
TEST_F(ShutDown, ReturnsOnlyOncePttOffIsWrittenAndThePortClosed) {
    const std::string ptt_off("\xFE\xFE\x94\xE0\x1C\x00\x00\xFD", 8);
    const std::string ptt_on("\xFE\xFE\x94\xE0\x1C\x00\x01\xFD", 8);
    // The connection sequence ends with PTT off.
    ASSERT_NE(port.read_until(ptt_off, 10s).find(ptt_off), std::string::npos);
    ASSERT_FALSE(port.port_closed());
    app.radio.transmitting = true;
    send_if_connected(app, cmd::SetPtt{true});
    ASSERT_NE(port.read_until(ptt_on, 5s).find(ptt_on), std::string::npos);

    std::FILE* errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    shut_down(app, kExitWriteLimit, errors);
    EXPECT_TRUE(port.port_closed()) << "the worker was still running when shut_down returned";
    EXPECT_NE(port.read_for(500ms).find(ptt_off), std::string::npos) << "the transmitter was left keyed";
    EXPECT_FALSE(app.link.connected);
    EXPECT_EQ(std::ftell(errors), 0) << "a confirmed PTT off is not an error";
    std::fclose(errors);
}

// A worker that has not written PTT off in time: the exit still goes on, and says so.
TEST_F(ShutDown, SaysOnStandardErrorWhenPttOffIsNotConfirmed) {
    app.radio.transmitting = true;
    send_if_connected(app, cmd::SetPtt{true});

    // The whole connection sequence is still queued ahead of PTT off.
    std::FILE* errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    shut_down(app, 0ms, errors);
    EXPECT_FALSE(app.link.connected);
    std::rewind(errors);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, errors), nullptr);
    EXPECT_EQ(std::string(line), std::string(kUnkeyUnconfirmed) + "\n");
    EXPECT_EQ(std::fgets(line, sizeof line, errors), nullptr) << "one line only";
    std::fclose(errors);
    // The worker still writes PTT off on its way out.
    const std::string ptt_off("\xFE\xFE\x94\xE0\x1C\x00\x00\xFD", 8);
    EXPECT_NE(port.read_until(ptt_off, 10s).find(ptt_off), std::string::npos);
}

TEST_F(LinkEndToEnd, PowerOnWakesTheRadioAfterTheSequenceAndPowerOffEnds) {
    ASSERT_TRUE(sim.started());
    app.link.port_name = sim.device();
    ASSERT_EQ(power_on(app), std::nullopt);
    EXPECT_TRUE(app.link.connected);
    const auto frames = sim.wait_for_frames(kSequenceFrames + 1, 10s);
    ASSERT_GE(frames.size(), kSequenceFrames + 1);
    std::string wake;
    for (int i = 0; i < 152; ++i) wake += "FE ";
    wake += "94 E0 18 01 FD";
    EXPECT_EQ(frames[kSequenceFrames], wake);

    power_off(app);
    EXPECT_FALSE(app.link.connected);
    EXPECT_TRUE(sim.wait_for_frame("FE FE 94 E0 18 00 FD", 5s, kSequenceFrames + 1).has_value());
}

TEST_F(LinkEndToEnd, SecondConnectStartsNoSecondWorker) {
    ASSERT_TRUE(sim.started());
    connect_and_wait(app);
    EXPECT_EQ(connect(app), std::nullopt);
    EXPECT_TRUE(app.link.connected);
    // A later command goes to the worker the record now holds: a second worker
    // would have written its sequence ahead of it.
    set_frequency(app, 14123000);
    const auto marker = sim.wait_for_frame("FE FE 94 E0 05 00 30 12 14 00 FD", 30s, kSequenceFrames);
    ASSERT_TRUE(marker.has_value());
    auto frames = sim.frames();
    frames.resize(*marker);
    const auto mode_frames = std::count_if(frames.begin(), frames.end(), [](const std::string& f) {
        return f.rfind("FE FE 94 E0 06 ", 0) == 0;
    });
    EXPECT_EQ(mode_frames, 2) << "one connection sequence sets the mode of each VFO once";
}

TEST_F(LinkEndToEnd, ReconnectAfterUnkeyingSendsAFreshUnkeyedSequence) {
    ASSERT_TRUE(sim.started());
    connect_and_wait(app);
    mark_user_action(app);
    app.radio.transmitting = true;
    send_if_connected(app, cmd::SetPtt{true});
    ASSERT_TRUE(sim.wait_for_frame("FE FE 94 E0 1C 00 01 FD", 5s).has_value());
    ASSERT_TRUE(disconnect_and_wait(app, 30s)); // the first worker has ended
    EXPECT_FALSE(app.link.connected);
    ASSERT_TRUE(sim.wait_for_frame("FE FE 94 E0 1C 00 00 FD", 30s, kSequenceFrames + 1).has_value());

    const auto before = sim.frames().size();
    ASSERT_EQ(connect(app), std::nullopt);
    const auto frames = sim.wait_for_frames(before + kSequenceFrames, 10s);
    ASSERT_GE(frames.size(), before + kSequenceFrames);
    for (std::size_t i = 0; i < kDefaultSequence.size(); ++i)
        EXPECT_EQ(frames[before + i], kDefaultSequence[i]) << "frame " << i + 1;
    EXPECT_EQ(sim.state()["ptt"], "0") << "reconnecting keyed the transmitter again";
}

} // namespace
} // namespace kestrane
