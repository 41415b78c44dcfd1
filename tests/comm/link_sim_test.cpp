// The real worker and serial layer against the simulated IC-7300 on a pseudo-terminal.
#include "comm/civ_codec.h"
#include "comm/link.h"
#include "comm/link_worker.h"
#include "comm/poll_schedule.h"
#include "helpers/connection_sequence.h"
#include "helpers/counting_redraw.h"
#include "helpers/sim_radio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using civ::Bytes;
using test_support::CountingRedraw;
using test_support::LoggedFrame;
using test_support::SimRadio;
using Clock = std::chrono::steady_clock;

// Copies a query's frame so it can be compared with the logged byte vectors.
Bytes bytes_of(const civ::Query& q) {
    return Bytes(q.frame().begin(), q.frame().end());
}

// Position of a polling frame in the rotation table, or -1.
int rotation_slot(const Bytes& frame) {
    // Linear search: each entry of kRotation points to a Query whose frame is compared whole.
    for (std::size_t i = 0; i < kRotation.size(); ++i)
        if (frame == bytes_of(*kRotation[i])) return static_cast<int>(i);
    return -1;
}

using test_support::sample_connection_sequence;

// Builds the expected frames for a command list. The filter of the most recent SetMode (1 before
// any) is passed as command_frames' second argument, just as the sequence would be encoded in
// order.
std::vector<Bytes> frames_for(const std::vector<RadioCommand>& commands) {
    std::vector<Bytes> out;
    std::uint8_t last_filter = 1;
    for (const RadioCommand& c : commands) {
        for (Bytes& f : civ::command_frames(c, last_filter)) out.push_back(std::move(f));
        if (const auto* m = std::get_if<cmd::SetMode>(&c)) last_filter = m->filter;
    }
    return out;
}

class LinkWithSim : public ::testing::Test {
  protected:
    void start_sim(std::vector<std::string> options = {}) {
        sim = std::make_unique<SimRadio>(std::move(options));
        ASSERT_TRUE(sim->started()) << sim->failure();
        link.port_name = sim->device();
        link.baud_rate = 115200;
    }
    void connect(const std::vector<RadioCommand>& initial = {}) {
        // ASSERT inside a helper leaves only the helper. The calling test continues unless it
        // checks for a fatal failure.
        const auto error = link_connect(link, initial, redraw);
        ASSERT_FALSE(error) << *error;
        ASSERT_TRUE(link.connected);
    }
    void TearDown() override {
        if (link.connected) link_disconnect(link);
        // Let the worker see the flag before the simulator goes.
        std::this_thread::sleep_for(50ms);
    }

    // Events until `until` matches one or the time runs out.
    template <class Pred> std::vector<RadioEvent> collect(Clock::duration timeout, Pred until) {
        std::vector<RadioEvent> got;
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end && link.event_receiver) {
            auto r = link.event_receiver->try_recv();
            if (r.status == RecvStatus::Value) {
                got.push_back(std::move(*r.value));
                if (until(got.back())) break;
            } else {
                std::this_thread::sleep_for(2ms);
            }
        }
        return got;
    }
    void drain_events() {
        // Discards queued events, so that a later collect sees only what happens from now on.
        while (link.event_receiver && link.event_receiver->try_recv().status == RecvStatus::Value) {
        }
    }
    // Re-reads the simulator's log every 20 ms until the predicate holds or the time runs out.
    template <class Pred> bool wait_for_log(Clock::duration timeout, Pred pred) {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            if (pred(sim->log())) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    std::unique_ptr<SimRadio> sim;
    Link link;
    std::shared_ptr<CountingRedraw> redraw = std::make_shared<CountingRedraw>();
};

TEST_F(LinkWithSim, ConnectionSequenceIsWrittenByteForByteInOrder) {
    start_sim();
    const auto sequence = sample_connection_sequence(false);
    // 29 commands. The frame count can differ, since one command may encode to several frames.
    ASSERT_EQ(sequence.size(), 29u);
    const std::vector<Bytes> expected = frames_for(sequence);
    connect(sequence);
    // Waits for more frames than the sequence has, so the sequence is surely complete and polling
    // has begun.
    ASSERT_TRUE(wait_for_log(10s, [&](const auto& log) { return log.size() > expected.size() + 5; }));
    const auto log = sim->log();
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(test_support::hex(log[i].bytes), test_support::hex(expected[i])) << "frame " << i;
    // The radio now holds the settings.
    EXPECT_EQ(sim->state("freq_a"), "7100000");
    EXPECT_EQ(sim->state("freq_b"), "14074000");
    EXPECT_EQ(sim->state("mode_a"), "LSB");
    EXPECT_EQ(sim->state("mode_b"), "USB");
    EXPECT_EQ(sim->state("data_b"), "1");
    EXPECT_EQ(sim->state("filter_a"), "2");
}

TEST_F(LinkWithSim, PowerOnIsWrittenAfterTheSequenceWithItsWakeUpRun) {
    start_sim();
    const auto sequence = sample_connection_sequence(false);
    const std::size_t n = frames_for(sequence).size();
    connect(sequence);
    link_send(link, cmd::SetPower{true});
    ASSERT_TRUE(wait_for_log(10s, [&](const auto& log) { return log.size() > n + 1; }));
    // The frame right after the sequence's frames. 157 bytes is 150 FE followed by a 7-byte frame.
    const Bytes power_on = sim->log()[n].bytes;
    ASSERT_EQ(power_on.size(), 157u);
    EXPECT_TRUE(
        std::all_of(power_on.begin(), power_on.begin() + 150, [](std::uint8_t b) { return b == 0xFE; }));
    EXPECT_EQ(test_support::hex(Bytes(power_on.begin() + 150, power_on.end())), "FE FE 94 E0 18 01 FD");
}

TEST_F(LinkWithSim, DisconnectWhileTransmittingUnkeysBeforeThePortCloses) {
    start_sim();
    connect();
    link_send(link, cmd::SetPtt{true});
    ASSERT_TRUE(wait_for_log(5s, [](const auto& log) {
        return std::any_of(log.begin(), log.end(), [](const LoggedFrame& f) {
            return f.bytes == Bytes{0xFE, 0xFE, 0x94, 0xE0, 0x1C, 0x00, 0x01, 0xFD};
        });
    }));
    // Gives the simulator time to apply PTT before its state is read.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(sim->state("ptt"), "1");
    link_disconnect(link);
    EXPECT_FALSE(link.connected);
    const Bytes ptt_off{0xFE, 0xFE, 0x94, 0xE0, 0x1C, 0x00, 0x00, 0xFD};
    ASSERT_TRUE(wait_for_log(5s, [&](const auto& log) {
        return std::any_of(log.begin(), log.end(), [&](const LoggedFrame& f) { return f.bytes == ptt_off; });
    }));
    // The worker ends right after: nothing more reaches the radio. The disconnect
    // queues one PTT off and the worker's stop writes another: count from the last.
    std::this_thread::sleep_for(400ms);
    const auto log = sim->log();
    // Searches from the end because two PTT off frames are expected and the count starts from the
    // last one.
    const auto at =
        std::find_if(log.rbegin(), log.rend(), [&](const LoggedFrame& f) { return f.bytes == ptt_off; });
    ASSERT_NE(at, log.rend());
    // The distance plus one counts the PTT off itself, so at most three frames may follow it.
    EXPECT_LE(std::distance(log.rbegin(), at) + 1, 4) << "frames after PTT off";
    std::this_thread::sleep_for(300ms);
    // The log has not grown after another 300 ms, which shows the worker has stopped writing.
    EXPECT_EQ(sim->log().size(), log.size());
    EXPECT_EQ(sim->state("ptt"), "0");
}

TEST_F(LinkWithSim, PollingRatesAndOrder) {
    start_sim();
    connect();
    std::this_thread::sleep_for(500ms);
    // The rates are measured from the last frame after a 500 ms settling time, so the connection
    // burst is not counted.
    const long from_ms = sim->log().empty() ? 0 : sim->log().back().ms;
    std::this_thread::sleep_for(4s);
    auto log = sim->log();
    ASSERT_FALSE(log.empty());
    const long to_ms = log.back().ms;
    const double seconds = (to_ms - from_ms) / 1000.0;
    ASSERT_GT(seconds, 3.0);

    std::map<std::string, int> counts;
    std::vector<int> rotation;
    for (const LoggedFrame& f : log) {
        if (f.ms <= from_ms) continue;
        counts[test_support::hex(f.bytes)]++;
        // Records the rotation slot of every polling frame in order, to check the sequence below.
        if (const int slot = rotation_slot(f.bytes); slot >= 0) rotation.push_back(slot);
    }
    // Rates per second. The bounds give the S-meter 15 to 35, the transmit state 8 to 17, and the
    // rotation 4.5 to 9.
    const double smeter = counts[test_support::hex(bytes_of(civ::query::kSMeter))] / seconds;
    const double tx_state = counts[test_support::hex(bytes_of(civ::query::kTransmitState))] / seconds;
    const double rotation_rate = rotation.size() / seconds;
    RecordProperty("smeter_per_s", std::to_string(smeter));
    EXPECT_GE(smeter, 15);
    EXPECT_LE(smeter, 35);
    EXPECT_GE(tx_state, 8);
    EXPECT_LE(tx_state, 17);
    EXPECT_GE(rotation_rate, 4.5);
    EXPECT_LE(rotation_rate, 9);
    // Each slot must follow the one before it, wrapping from the last slot back to 0.
    for (std::size_t i = 1; i < rotation.size(); ++i)
        EXPECT_EQ(rotation[i], (rotation[i - 1] + 1) % static_cast<int>(kRotation.size()))
            << "rotation out of order at " << i;
    // No transmit meter may be polled while unkeyed.
    for (const civ::Query* q : kTransmitMeters) EXPECT_EQ(counts[test_support::hex(bytes_of(*q))], 0);

    // Keyed: the four transmit meters in turn and the transmit state, nothing else.
    link_send(link, cmd::SetPtt{true});
    std::this_thread::sleep_for(300ms);
    // Counting starts 300 ms after keying, so frames from the switch-over are skipped.
    const std::size_t keyed_from = sim->log().size();
    const long keyed_ms = sim->log().back().ms;
    std::this_thread::sleep_for(3s);
    log = sim->log();
    const double keyed_seconds = (log.back().ms - keyed_ms) / 1000.0;
    std::vector<Bytes> meters;
    int state_polls = 0;
    for (std::size_t i = keyed_from; i < log.size(); ++i) {
        const Bytes& b = log[i].bytes;
        if (b == bytes_of(civ::query::kTransmitState)) {
            ++state_polls;
            continue;
        }
        meters.push_back(b);
        EXPECT_TRUE(std::any_of(kTransmitMeters.begin(), kTransmitMeters.end(),
                                [&](const civ::Query* q) { return b == bytes_of(*q); }))
            << "while keyed: " << test_support::hex(b);
    }
    EXPECT_GE(meters.size() / keyed_seconds, 15);
    EXPECT_LE(meters.size() / keyed_seconds, 35);
    EXPECT_GE(state_polls / keyed_seconds, 8);
    for (std::size_t i = 1; i < meters.size(); ++i) {
        const auto pos = [](const Bytes& b) {
            // Finds a frame's index among the first four transmit meters, or -1 if it is not one
            // of them.
            for (std::size_t k = 0; k < 4; ++k)
                if (b == bytes_of(*kTransmitMeters[k])) return static_cast<int>(k);
            return -1;
        };
        // Meters must cycle in turn, with index 3 followed by 0.
        EXPECT_EQ(pos(meters[i]), (pos(meters[i - 1]) + 1) % 4) << "meter order at " << i;
    }

    // Unkeyed: the rotation goes on from where it stopped.
    link_send(link, cmd::SetPtt{false});
    std::this_thread::sleep_for(1s);
    log = sim->log();
    const Bytes ptt_on{0xFE, 0xFE, 0x94, 0xE0, 0x1C, 0x00, 0x01, 0xFD};
    const Bytes ptt_off{0xFE, 0xFE, 0x94, 0xE0, 0x1C, 0x00, 0x00, 0xFD};
    // The PTT on and the following PTT off bound the keyed period in the log.
    const auto on_at =
        std::find_if(log.begin(), log.end(), [&](const LoggedFrame& f) { return f.bytes == ptt_on; });
    const auto off_at =
        std::find_if(on_at, log.end(), [&](const LoggedFrame& f) { return f.bytes == ptt_off; });
    ASSERT_NE(off_at, log.end());
    int last_slot_before = -1;
    for (auto it = log.begin(); it != on_at; ++it)
        if (const int slot = rotation_slot(it->bytes); slot >= 0) last_slot_before = slot;
    // No rotation frame may fall between keying and unkeying.
    for (auto it = on_at; it != off_at; ++it)
        EXPECT_LT(rotation_slot(it->bytes), 0) << "rotation while keyed";
    int first_after = -1;
    for (auto it = off_at; it != log.end() && first_after < 0; ++it) first_after = rotation_slot(it->bytes);
    ASSERT_GE(last_slot_before, 0);
    // The first rotation poll after unkeying must be the slot after the last one polled before
    // keying.
    EXPECT_EQ(first_after, (last_slot_before + 1) % static_cast<int>(kRotation.size()));
}

TEST_F(LinkWithSim, FrontPanelTuningArrivesAtOnceByTransceive) {
    start_sim();
    connect();
    // Just after a frequency poll, the next one is a whole rotation away.
    const auto polls_of_frequency = [](const std::vector<LoggedFrame>& log) {
        return std::count_if(log.begin(), log.end(), [](const LoggedFrame& f) {
            return f.bytes == bytes_of(civ::query::kFrequency);
        });
    };
    const auto before = polls_of_frequency(sim->log());
    // Waits for a fresh frequency poll, so the next one is a whole rotation away and a fast
    // arrival can only come from transceive.
    ASSERT_TRUE(wait_for_log(6s, [&](const auto& log) { return polls_of_frequency(log) > before; }));
    std::this_thread::sleep_for(100ms);
    drain_events();
    const auto sent = Clock::now();
    sim->command("freq 7050000");
    const auto got = collect(1500ms, [](const RadioEvent& e) {
        const auto* f = std::get_if<ev::Frequency>(&e);
        return f && f->hz == 7050000;
    });
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), RadioEvent(ev::Frequency{7050000}));
    EXPECT_LT(Clock::now() - sent, 1500ms);
}

TEST_F(LinkWithSim, FrontPanelTuningArrivesWithinOneRotationWithoutTransceive) {
    // Without transceive, the simulator does not report front-panel changes, and only the polling
    // rotation can find them.
    start_sim({"--no-transceive"});
    connect();
    std::this_thread::sleep_for(300ms);
    drain_events();
    const auto sent = Clock::now();
    sim->command("freq 10100000");
    const auto got = collect(6s, [](const RadioEvent& e) {
        const auto* f = std::get_if<ev::Frequency>(&e);
        return f && f->hz == 10100000;
    });
    ASSERT_FALSE(got.empty());
    ASSERT_EQ(got.back(), RadioEvent(ev::Frequency{10100000}));
    // One turn is 3 s; the slack covers a loaded machine.
    EXPECT_LT(Clock::now() - sent, 4500ms);

    // A mode turned on the radio comes back by the rotation too.
    sim->command("mode CW 3");
    const auto mode = collect(6s, [](const RadioEvent& e) {
        const auto* m = std::get_if<ev::ModeInfo>(&e);
        return m && m->mode == 0x03;
    });
    ASSERT_FALSE(mode.empty());
    const auto* m = std::get_if<ev::ModeInfo>(&mode.back());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->mode, 0x03);
}

TEST_F(LinkWithSim, ScopeSweepArrivesAsOneLineOf475Points) {
    start_sim();
    // Scope output is turned on among the initial commands.
    connect({cmd::SetScope{true}});
    int lines = 0;
    collect(8s, [&](const RadioEvent& e) {
        if (const auto* line = std::get_if<ev::SpectrumLine>(&e)) {
            EXPECT_EQ(line->points.size(), 475u);
            ++lines;
        }
        // Collection stops at the third line. Each line checked must hold exactly 475 points.
        return lines == 3;
    });
    EXPECT_EQ(lines, 3);
    // More than three redraws shows that events trigger repaints.
    EXPECT_GT(redraw->count.load(), 3);
}

TEST_F(LinkWithSim, SilentRadioIsLostWithTheCatText) {
    start_sim();
    connect();
    std::this_thread::sleep_for(500ms);
    drain_events();
    const auto silenced = Clock::now();
    sim->command("silent on");
    const auto got = collect(8s, [](const RadioEvent& e) { return std::holds_alternative<ev::LinkLost>(e); });
    const auto after = Clock::now() - silenced;
    ASSERT_FALSE(got.empty());
    const auto* lost = std::get_if<ev::LinkLost>(&got.back());
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->text,
              "Liaison CAT perdue : l'émetteur ne répond plus (hors tension ou câble déconnecté)");
    // Loss must be reported between 2.2 and 4.5 s after the radio goes silent.
    EXPECT_GE(after, 2200ms);
    EXPECT_LE(after, 4500ms);
}

TEST_F(LinkWithSim, ClosedPortIsASerialLoss) {
    start_sim();
    connect();
    std::this_thread::sleep_for(300ms);
    drain_events();
    const auto closed = Clock::now();
    sim->command("close");
    const auto got = collect(5s, [](const RadioEvent& e) { return std::holds_alternative<ev::LinkLost>(e); });
    ASSERT_FALSE(got.empty());
    const auto* lost = std::get_if<ev::LinkLost>(&got.back());
    ASSERT_NE(lost, nullptr);
    // The text must start with the serial-loss prefix and carry some detail after it.
    EXPECT_EQ(lost->text.rfind("Liaison série perdue : ", 0), 0u) << lost->text;
    EXPECT_GT(lost->text.size(), std::string("Liaison série perdue : ").size());
    EXPECT_LT(Clock::now() - closed, 2s); // well before the silence limit
}

TEST_F(LinkWithSim, EchoesAreIgnored) {
    // The simulator echoes each command back. Echoes must not be taken for replies, nor end the
    // link.
    start_sim({"--echo"});
    connect({cmd::SelectVfo{0}, cmd::SetFrequency{3573000}, cmd::SetMode{0x01, 1}, cmd::SetAfGain{77}});
    std::map<std::size_t, int> kinds;
    const auto got = collect(3s, [](const RadioEvent&) { return false; });
    for (const RadioEvent& e : got) {
        ++kinds[e.index()];
        EXPECT_FALSE(std::holds_alternative<ev::LinkLost>(e));
        if (const auto* f = std::get_if<ev::Frequency>(&e)) {
            // Every frequency event must hold the set value, so no echoed command was read as a
            // new frequency.
            EXPECT_EQ(f->hz, 3573000u);
        }
        if (const auto* af = std::get_if<ev::AfGain>(&e)) {
            EXPECT_EQ(af->level, 77);
        }
    }
    // Meters keep coming: the link works through the echoes.
    EXPECT_GT(kinds[RadioEvent(ev::Meter{}).index()], 20);
    EXPECT_EQ(sim->state("af"), "77");
}

TEST_F(LinkWithSim, QuickReconnectLeavesOneWorker) {
    start_sim();
    connect();
    std::this_thread::sleep_for(300ms);
    link_disconnect(link);
    connect();
    std::this_thread::sleep_for(500ms);
    const long from_ms = sim->log().back().ms;
    std::this_thread::sleep_for(2s);
    const auto log = sim->log();
    const double seconds = (log.back().ms - from_ms) / 1000.0;
    const auto smeter = std::count_if(log.begin(), log.end(), [&](const LoggedFrame& f) {
        return f.ms > from_ms && f.bytes == bytes_of(civ::query::kSMeter);
    });
    // A second worker would poll as well, pushing the S-meter rate above 35 per second.
    EXPECT_LE(smeter / seconds, 35) << "two workers polling";
    EXPECT_GE(smeter / seconds, 15);
}

TEST(LinkConnect, OpenFailureLeavesTheLinkDisconnected) {
    Link link;
    link.port_name = "/dev/kestrane-no-such-port";
    const auto error = link_connect(link, {cmd::SelectVfo{0}}, nullptr);
    ASSERT_TRUE(error);
    // The text combines a fixed prefix with the system's description of the open error.
    EXPECT_EQ(*error, "Erreur d'ouverture: No such file or directory");
    EXPECT_FALSE(link.connected);
    // The fresh channel ends stay; their other ends are gone.
    ASSERT_TRUE(link.command_sender);
    ASSERT_TRUE(link.event_receiver);
    EXPECT_FALSE(link.command_sender->send(cmd::SwapVfo{}));
    EXPECT_EQ(link.event_receiver->try_recv().status, RecvStatus::Closed);
    link_send(link, cmd::SwapVfo{}); // ignored
    // Disconnect resets both channel ends and sets the stop flag, even though the link never
    // connected.
    link_disconnect(link);
    EXPECT_FALSE(link.command_sender);
    EXPECT_FALSE(link.event_receiver);
    EXPECT_TRUE(link.stop_flag->load());
}

// The radio's mode replies carry no data flag: the worker reads each VFO's with
// the flag it last commanded for that VFO, following selections and swaps.
TEST_F(LinkWithSim, ModeRepliesCarryTheSelectedVfosDataFlag) {
    start_sim();
    connect(sample_connection_sequence(false)); // A: LSB FIL2, B: USB FIL1 data, A selected
    // Drains queued events, then waits up to 10 s for a ModeInfo with the given mode. It returns
    // nullopt if none arrives.
    const auto mode_of_radio = [&](std::uint8_t mode) {
        drain_events();
        std::optional<ev::ModeInfo> seen;
        collect(10s, [&](const RadioEvent& e) {
            const auto* m = std::get_if<ev::ModeInfo>(&e);
            if (m && m->mode == mode) seen = *m;
            return seen.has_value();
        });
        return seen;
    };
    // Expected fields: the mode, the filter and the data flag last commanded for the selected VFO.
    EXPECT_EQ(mode_of_radio(0x00), (ev::ModeInfo{0x00, 2, false}));
    link_send(link, cmd::SelectVfo{1});
    EXPECT_EQ(mode_of_radio(0x01), (ev::ModeInfo{0x01, 1, true}));
    // After the swap, B holds A's former LSB with FIL2 and no data flag.
    link_send(link, cmd::SwapVfo{}); // B, still selected, now holds A's LSB
    EXPECT_EQ(mode_of_radio(0x00), (ev::ModeInfo{0x00, 2, false}));
    link_send(link, cmd::SelectVfo{0});
    EXPECT_EQ(mode_of_radio(0x01), (ev::ModeInfo{0x01, 1, true}));
    // A now holds USB with data after the swap. Equalizing copies it onto B, so B reads as USB
    // with data.
    link_send(link, cmd::EqualizeVfo{}); // A's USB data onto B
    link_send(link, cmd::SelectVfo{1});
    EXPECT_EQ(mode_of_radio(0x01), (ev::ModeInfo{0x01, 1, true}));
}

} // namespace
} // namespace kestrane
