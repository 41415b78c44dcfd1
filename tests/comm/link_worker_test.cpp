// The worker against a recording port: what it writes, when, and what it sends back.
#include "comm/civ_codec.h"
#include "comm/link_worker.h"
#include "comm/poll_schedule.h"
#include "comm/unkey_line.h"
#include "fake_port.h"
#include "helpers/connection_sequence.h"
#include "helpers/counting_redraw.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using civ::Bytes;
using test_support::CountingRedraw;
using test_support::FakePort;
using Clock = std::chrono::steady_clock;

Bytes frame_of(const RadioCommand& c, std::uint8_t last_filter = 1) {
    return civ::command_frames(c, last_filter).front();
}
Bytes query_of(const civ::Query& q) {
    return Bytes(q.frame().begin(), q.frame().end());
}

const Bytes kOk{0xFE, 0xFE, 0xE0, 0x94, 0xFB, 0xFD};

// The worker on its own thread with a fake port; joined at the end.
struct Rig {
    std::shared_ptr<FakePort> port = std::make_shared<FakePort>();
    std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<CountingRedraw> redraw = std::make_shared<CountingRedraw>();
    std::optional<Sender<RadioCommand>> commands;
    std::optional<Receiver<RadioEvent>> events;
    std::thread thread;
    std::atomic<bool> ended{false};

    Rig() {
        auto [cs, cr] = make_channel<RadioCommand>();
        auto [es, er] = make_channel<RadioEvent>();
        commands.emplace(std::move(cs));
        events.emplace(std::move(er));
        context.emplace(WorkerContext{std::move(es), std::move(cr), redraw, stop,
                                      std::make_unique<test_support::PortHandle>(port, closed)});
    }
    ~Rig() {
        stop->store(true);
        if (thread.joinable()) thread.join();
    }

    // Every frame written gets an OK, as the radio answers commands.
    void answer_ok() {
        port->on_write = [p = port.get()](const Bytes&) { p->feed(kOk); };
    }
    void start() {
        thread = std::thread([this, ctx = std::move(*context)]() mutable {
            run_link_worker(std::move(ctx));
            ended = true;
        });
    }
    void send(RadioCommand c) { commands->send(std::move(c)); }

    // Events received within `timeout`, stopping early once `until` matches one.
    template <class Pred> std::vector<RadioEvent> collect(Clock::duration timeout, Pred until) {
        std::vector<RadioEvent> got;
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            auto r = events->try_recv();
            if (r.status == RecvStatus::Value) {
                got.push_back(std::move(*r.value));
                if (until(got.back())) break;
                continue;
            }
            std::this_thread::sleep_for(2ms);
        }
        return got;
    }
    std::optional<ev::LinkLost> wait_link_lost(Clock::duration timeout) {
        for (RadioEvent& e :
             collect(timeout, [](const RadioEvent& e) { return std::holds_alternative<ev::LinkLost>(e); }))
            if (auto* lost = std::get_if<ev::LinkLost>(&e)) return *lost;
        return std::nullopt;
    }
    // The writes once there are at least `count`, or all there are after a bound no
    // loaded machine reaches.
    std::vector<test_support::Write> wait_writes(std::size_t count) {
        const auto end = Clock::now() + 30s;
        auto writes = port->writes();
        while (writes.size() < count && Clock::now() < end) {
            std::this_thread::sleep_for(5ms);
            writes = port->writes();
        }
        return writes;
    }
    bool wait_ended(Clock::duration timeout) {
        const auto end = Clock::now() + timeout;
        while (!ended && Clock::now() < end) std::this_thread::sleep_for(5ms);
        return ended;
    }

    std::optional<WorkerContext> context;
};

bool in_rotation(const Bytes& w) {
    return std::any_of(kRotation.begin(), kRotation.end(), [&](const civ::Query* q) {
        return std::equal(w.begin(), w.end(), q->frame().begin(), q->frame().end());
    });
}

TEST(LinkWorker, QueuedCommandsThenPowerOnAreWrittenInOrderOneWriteEach) {
    Rig rig;
    rig.answer_ok();
    std::vector<RadioCommand> sequence = test_support::sample_connection_sequence(true);
    sequence.push_back(cmd::SetPower{true});
    for (const RadioCommand& c : sequence) rig.send(c);
    rig.start();

    std::vector<Bytes> expected;
    std::uint8_t last_filter = 1;
    for (const RadioCommand& c : sequence) {
        for (Bytes& f : civ::command_frames(c, last_filter)) expected.push_back(std::move(f));
        if (const auto* m = std::get_if<cmd::SetMode>(&c)) last_filter = m->filter;
    }
    ASSERT_EQ(expected.size(), 31u); // SetScope writes two frames
    // The queue and the first poll behind it.
    const std::vector<test_support::Write> writes = rig.wait_writes(expected.size() + 1);
    ASSERT_GE(writes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(writes[i].bytes, expected[i]) << "write " << i;
    // SetDataMode on for VFO B carries the filter of VFO B's SetMode.
    EXPECT_EQ(writes[7].bytes, (Bytes{0xFE, 0xFE, 0x94, 0xE0, 0x1A, 0x06, 0x01, 0x01, 0xFD}));
    EXPECT_EQ(writes[30].bytes.size(), 157u);
    for (std::size_t i = 1; i < expected.size(); ++i)
        EXPECT_GE(writes[i].at - writes[i - 1].at, 19ms) << "spacing before write " << i;
    // Polling begins only after the queue is written.
    EXPECT_GT(writes.size(), expected.size());
}

TEST(LinkWorker, DataModeOnUsesTheLastFilterWritten) {
    Rig rig;
    rig.answer_ok();
    rig.send(cmd::SetDataMode{true});
    rig.send(cmd::SetMode{0x01, 3});
    rig.send(cmd::SetDataMode{true});
    rig.start();
    const auto writes = rig.wait_writes(3);
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes[0].bytes, (Bytes{0xFE, 0xFE, 0x94, 0xE0, 0x1A, 0x06, 0x01, 0x01, 0xFD}));
    EXPECT_EQ(writes[2].bytes, (Bytes{0xFE, 0xFE, 0x94, 0xE0, 0x1A, 0x06, 0x01, 0x03, 0xFD}));
}

// What is polled while keyed: the four transmit meters and the transmit state.
std::set<Bytes> transmit_poll_set() {
    return {query_of(civ::query::kPoMeter), query_of(civ::query::kSwrMeter), query_of(civ::query::kAlcMeter),
            query_of(civ::query::kCompMeter), query_of(civ::query::kTransmitState)};
}

TEST(LinkWorker, PttSwitchesPollingAtOnceAndTheRadioSwitchesItBack) {
    Rig rig;
    // The radio answers everything with OK, never with its transmit state.
    rig.answer_ok();
    rig.start();
    std::this_thread::sleep_for(400ms);
    rig.send(cmd::SetPtt{true});
    std::this_thread::sleep_for(100ms);
    const std::size_t keyed_from = rig.port->writes().size();
    std::this_thread::sleep_for(600ms);
    auto writes = rig.port->writes();
    const std::set<Bytes> transmit_polls = transmit_poll_set();
    std::set<Bytes> seen;
    for (std::size_t i = keyed_from; i < writes.size(); ++i) {
        EXPECT_TRUE(transmit_polls.count(writes[i].bytes)) << "write " << i;
        seen.insert(writes[i].bytes);
    }
    EXPECT_EQ(seen, transmit_polls);

    // A 1C 00 reply of 00 puts it back on receive polling.
    rig.port->feed({0xFE, 0xFE, 0xE0, 0x94, 0x1C, 0x00, 0x00, 0xFD});
    std::this_thread::sleep_for(500ms);
    writes = rig.port->writes();
    bool smeter = false, rotation = false;
    for (std::size_t i = keyed_from; i < writes.size(); ++i) {
        smeter |= writes[i].bytes == query_of(civ::query::kSMeter);
        rotation |= in_rotation(writes[i].bytes);
    }
    EXPECT_TRUE(smeter);
    EXPECT_TRUE(rotation);
}

// A transmit-state poll written just before the key is answered "receiving" after
// it: for the guard's time the command decides, then the replies again.
TEST(LinkWorker, AReplyFromBeforeTheKeyDoesNotSwitchPollingBack) {
    Rig rig;
    rig.answer_ok();
    rig.start();
    std::this_thread::sleep_for(400ms);
    rig.send(cmd::SetPtt{true});
    std::this_thread::sleep_for(40ms);
    rig.port->feed({0xFE, 0xFE, 0xE0, 0x94, 0x1C, 0x00, 0x00, 0xFD});
    const std::size_t stale_from = rig.port->writes().size();
    std::this_thread::sleep_for(300ms);
    const auto writes = rig.port->writes();
    const std::set<Bytes> transmit_polls = transmit_poll_set();
    ASSERT_GT(writes.size(), stale_from + 3);
    for (std::size_t i = stale_from; i < writes.size(); ++i)
        EXPECT_TRUE(transmit_polls.count(writes[i].bytes)) << "write " << i << " while keyed";
}

TEST(LinkWorker, StopWritesWhatIsQueuedThenEndsQuietly) {
    Rig rig;
    rig.answer_ok();
    rig.start();
    std::this_thread::sleep_for(200ms);
    // As a disconnect while transmitting queues it.
    rig.send(cmd::SetPtt{false});
    rig.send(cmd::Disconnect{});
    rig.stop->store(true);
    ASSERT_TRUE(rig.wait_ended(2s));
    EXPECT_TRUE(rig.closed->load());
    const auto writes = rig.port->writes();
    bool ptt_off = false;
    for (const auto& w : writes) ptt_off |= w.bytes == Bytes{0xFE, 0xFE, 0x94, 0xE0, 0x1C, 0x00, 0x00, 0xFD};
    EXPECT_TRUE(ptt_off);
    for (const RadioEvent& e : rig.collect(50ms, [](const RadioEvent&) { return false; }))
        EXPECT_FALSE(std::holds_alternative<ev::LinkLost>(e));
}

// Quitting behind a long backlog (a slider dragged for seconds): the exit waits
// only so long, so the transmitter is unkeyed before the backlog is written, and
// a stale PTT on in it never keys it again.
TEST(LinkWorker, StopUnkeysBeforeABacklogOfCommands) {
    Rig rig;
    rig.answer_ok();
    rig.send(cmd::SetPtt{true});
    for (int i = 0; i < 100; ++i) rig.send(cmd::SetAfGain{static_cast<std::uint8_t>(i)});
    rig.send(cmd::SetPtt{true});
    rig.send(cmd::SetPtt{false});
    rig.send(cmd::Disconnect{});
    rig.start();
    std::this_thread::sleep_for(100ms);
    rig.stop->store(true);
    ASSERT_TRUE(rig.wait_ended(10s));
    const Bytes ptt_on = frame_of(cmd::SetPtt{true});
    const Bytes ptt_off = frame_of(cmd::SetPtt{false});
    const auto writes = rig.port->writes();
    std::size_t first_off = writes.size(), last_gain = 0, gains = 0;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const Bytes& w = writes[i].bytes;
        if (w == ptt_off && first_off == writes.size()) first_off = i;
        if (w == ptt_on) {
            EXPECT_LT(i, first_off) << "keyed again after the stop";
        }
        if (w.size() == 9 && w[4] == 0x14 && w[5] == 0x01) {
            last_gain = i;
            ++gains;
        }
    }
    ASSERT_LT(first_off, writes.size());
    EXPECT_LT(first_off, last_gain);
    EXPECT_EQ(gains, 100u);
}

// Another thread's unkey while the worker runs through a backlog: PTT off is the
// next frame written, ahead of the backlog, and the stale keys queued before it
// are dropped; the backlog is still written after it. Once detached, the line
// reaches no worker.
TEST(LinkWorker, AnUnkeyLineOvertakesTheBacklogAndDropsTheKeysBeforeIt) {
    Rig rig;
    rig.answer_ok();
    rig.send(cmd::SetPtt{true});
    for (int i = 0; i < 100; ++i) rig.send(cmd::SetAfGain{static_cast<std::uint8_t>(i)});
    rig.send(cmd::SetPtt{true});
    UnkeyLine line;
    EXPECT_FALSE(line.unkey());
    line.attach(*rig.commands);
    rig.start();
    const Bytes ptt_on = frame_of(cmd::SetPtt{true});
    const Bytes ptt_off = frame_of(cmd::SetPtt{false});
    const auto written = [&](const Bytes& frame) {
        const auto writes = rig.port->writes();
        return std::any_of(writes.begin(), writes.end(), [&](const auto& w) { return w.bytes == frame; });
    };
    for (int i = 0; i < 2000 && !written(ptt_on); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(written(ptt_on));
    EXPECT_TRUE(line.unkey());
    for (int i = 0; i < 2000 && !written(ptt_off); ++i) std::this_thread::sleep_for(5ms);
    rig.send(cmd::SetAfGain{200}); // the backlog's end
    const Bytes last = frame_of(cmd::SetAfGain{200});
    for (int i = 0; i < 2000 && !written(last); ++i) std::this_thread::sleep_for(5ms);
    line.detach();
    EXPECT_FALSE(line.unkey());

    const auto writes = rig.port->writes();
    std::size_t off = writes.size(), ons = 0, gains_before_off = 0, gains = 0;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const Bytes& w = writes[i].bytes;
        if (w == ptt_off && off == writes.size()) off = i;
        if (w == ptt_on) {
            ++ons;
            EXPECT_LT(i, off) << "keyed again after the unkey";
        }
        if (w.size() == 9 && w[4] == 0x14 && w[5] == 0x01) {
            ++gains;
            if (off == writes.size()) ++gains_before_off;
        }
    }
    ASSERT_LT(off, writes.size());
    EXPECT_EQ(ons, 1u);
    EXPECT_LT(gains_before_off, 100u) << "the unkey waited for the backlog";
    EXPECT_EQ(gains, 101u);
}

// With nothing to read and nothing queued the worker sleeps from one poll to the
// next: every wait it begins ends in a poll written, none in an idle tick.
TEST(LinkWorker, QuietLinkSleepsUntilEachPoll) {
    Rig rig; // answers nothing
    rig.start();
    std::this_thread::sleep_for(800ms);
    rig.stop->store(true);
    ASSERT_TRUE(rig.wait_ended(2s));
    const std::size_t polls = rig.port->writes().size();
    ASSERT_GT(polls, 0u);
    EXPECT_LE(static_cast<std::size_t>(rig.port->waits()), polls + 1);
}

// A command queued while the worker sleeps wakes it rather than waiting for the
// poll it was sleeping towards.
TEST(LinkWorker, QueuedCommandWakesASleepingWorker) {
    Rig rig;
    rig.answer_ok();
    rig.start();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(rig.port->wakes_taken(), 0);
    rig.send(cmd::SetAfGain{77});
    const Bytes gain = frame_of(cmd::SetAfGain{77});
    const auto written = [&] {
        const auto writes = rig.port->writes();
        return std::any_of(writes.begin(), writes.end(), [&](const auto& w) { return w.bytes == gain; });
    };
    for (int i = 0; i < 400 && !written(); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(written());
    rig.stop->store(true);
    ASSERT_TRUE(rig.wait_ended(2s));
    EXPECT_GE(rig.port->wakes_taken(), 1);
}

// A stop unkeys whatever the worker or the window believed: the key already
// written and the radio's answer to a poll sent before it saying "receiving",
// or nothing keyed at all (one frame is cheap).
TEST(LinkWorker, StopAlwaysWritesPttOff) {
    const Bytes receiving{0xFE, 0xFE, 0xE0, 0x94, 0x1C, 0x00, 0x00, 0xFD};
    struct Case {
        const char* name;
        bool key;
        bool stale_reply;
    };
    for (const Case c : {Case{"keyed, then a stale receiving", true, true}, Case{"keyed", true, false},
                         Case{"never keyed", false, false}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.answer_ok();
        if (c.key) rig.send(cmd::SetPtt{true});
        rig.start();
        std::this_thread::sleep_for(150ms);
        if (c.stale_reply) rig.port->feed(receiving);
        std::this_thread::sleep_for(150ms);
        // The window's Disconnect alone, as a record reset to "receiving" sends it.
        rig.send(cmd::Disconnect{});
        rig.stop->store(true);
        ASSERT_TRUE(rig.wait_ended(2s));
        EXPECT_EQ(rig.port->writes().back().bytes, frame_of(cmd::SetPtt{false}));
    }
}

TEST(LinkWorker, SilentRadioIsLostAfterTwoAndAHalfSeconds) {
    Rig rig; // answers nothing
    const auto start = Clock::now();
    rig.start();
    const auto lost = rig.wait_link_lost(8s);
    const auto elapsed = Clock::now() - start;
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->text, kLinkLostText);
    EXPECT_GE(elapsed, 2450ms);
    EXPECT_LT(elapsed, 4500ms);
    EXPECT_TRUE(rig.wait_ended(1s));
    EXPECT_TRUE(rig.closed->load());
}

TEST(LinkWorker, EchoesAreNotSignsOfLife) {
    Rig rig;
    rig.port->on_write = [p = rig.port.get()](const Bytes& w) { p->feed(w); };
    const auto start = Clock::now();
    rig.start();
    const auto lost = rig.wait_link_lost(8s);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->text, kLinkLostText);
    EXPECT_GE(Clock::now() - start, 2450ms);
}

TEST(LinkWorker, ReadErrorIsSerialLossAndUnkeys) {
    Rig rig;
    rig.answer_ok();
    rig.send(cmd::SetPtt{true});
    rig.start();
    std::this_thread::sleep_for(300ms);
    rig.port->fail_reads("Input/output error");
    const auto lost = rig.wait_link_lost(3s);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->text, "Liaison série perdue : Input/output error");
    ASSERT_TRUE(rig.wait_ended(1s));
    // The last thing written releases the transmitter.
    EXPECT_EQ(rig.port->writes().back().bytes, frame_of(cmd::SetPtt{false}));
}

TEST(LinkWorker, SilenceWhileTransmittingUnkeys) {
    struct Case {
        const char* name;
        Bytes last_reply; // the last the radio said before it fell silent
    };
    const Case cases[] = {
        {"no reply at all", {}},
        // The answer to a transmit-state poll written just before the key.
        {"a stale \"receiving\"", {0xFE, 0xFE, 0xE0, 0x94, 0x1C, 0x00, 0x00, 0xFD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.send(cmd::SetPtt{true});
        if (!c.last_reply.empty()) rig.port->feed(c.last_reply);
        rig.start();
        const auto lost = rig.wait_link_lost(8s);
        ASSERT_TRUE(lost);
        ASSERT_TRUE(rig.wait_ended(1s));
        EXPECT_EQ(rig.port->writes().back().bytes, frame_of(cmd::SetPtt{false}));
    }
}

TEST(LinkWorker, RedrawAfterEachEventSent) {
    Rig rig;
    rig.start();
    rig.port->feed({0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x00, 0x40, 0x07, 0x14, 0x00, 0xFD, // frequency
                    0xFE, 0xFE, 0xE0, 0x94, 0xFB, 0xFD,                               // no event
                    0xFE, 0xFE, 0xE0, 0x94, 0x15, 0x02, 0x01, 0x20, 0xFD,             // S-meter
                    0xFE, 0xFE, 0x00, 0x94, 0x01, 0x03, 0x01, 0xFD});                 // mode broadcast
    const auto got = rig.collect(1s, [n = 0](const RadioEvent&) mutable { return ++n == 3; });
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], RadioEvent{ev::Frequency{14074000}});
    EXPECT_EQ(got[1], RadioEvent(ev::Meter{0x02, 120}));
    EXPECT_EQ(got[2], RadioEvent(ev::ModeInfo{0x03, 1, false}));
    EXPECT_EQ(rig.redraw->count.load(), 3);

    // With the window's receiver gone nothing is sent, so no redraw.
    rig.events.reset();
    rig.port->feed({0xFE, 0xFE, 0xE0, 0x94, 0x15, 0x02, 0x01, 0x20, 0xFD});
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(rig.redraw->count.load(), 3);
}

TEST(LinkWorker, FloodOfCommandsDoesNotLookLikeASilentRadio) {
    Rig rig;
    rig.answer_ok();
    rig.start();
    // Three and a half seconds of commands at 20 ms each, as a long slider drag would queue.
    for (int i = 0; i < 175; ++i) rig.send(cmd::SetAfGain{static_cast<std::uint8_t>(i)});
    const auto got =
        rig.collect(5s, [](const RadioEvent& e) { return std::holds_alternative<ev::LinkLost>(e); });
    for (const RadioEvent& e : got) EXPECT_FALSE(std::holds_alternative<ev::LinkLost>(e));
    std::vector<Bytes> gains;
    for (const auto& w : rig.port->writes())
        if (w.bytes.size() == 9 && w.bytes[4] == 0x14 && w.bytes[5] == 0x01) gains.push_back(w.bytes);
    ASSERT_EQ(gains.size(), 175u);
    for (int i = 0; i < 175; ++i) EXPECT_EQ(gains[i], frame_of(cmd::SetAfGain{static_cast<std::uint8_t>(i)}));
}

TEST(LinkWorker, RealScopeStreamGivesSweepsOf475Points) {
    std::ifstream in(KESTRANE_TEST_DATA "/ic7300-scope/ic7300_scope_27_00_sweeps.bin", std::ios::binary);
    ASSERT_TRUE(in);
    Bytes stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Rig rig;
    rig.start();
    rig.port->feed(stream);
    int lines = 0;
    rig.collect(5s, [&](const RadioEvent& e) {
        if (const auto* line = std::get_if<ev::SpectrumLine>(&e)) {
            EXPECT_EQ(line->points.size(), 475u);
            ++lines;
        }
        return lines == 72;
    });
    EXPECT_EQ(lines, 72);
}

} // namespace
} // namespace kestrane
