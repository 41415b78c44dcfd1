#include "comm/poll_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace kestrane {
namespace {

using namespace std::chrono_literals;

// Runs the schedule on a made-up clock, advancing by loop steps of 5 to 15 ms
// as the worker's idle cycle does.
struct ScheduleRun {
    PollClock::time_point t0 = PollClock::time_point{} + 1000s;
    PollClock::time_point now = t0;
    PollSchedule schedule{t0};
    std::mt19937 rng{7};
    std::vector<const civ::Query*> written;

    void for_time(PollClock::duration d, bool transmitting) {
        const auto end = now + d;
        std::uniform_int_distribution<int> step(5, 15);
        while (now < end) {
            for (const civ::Query* q : schedule.due(now, transmitting)) written.push_back(q);
            now += std::chrono::milliseconds(step(rng));
        }
    }
    std::size_t count(const civ::Query& q) const { return std::count(written.begin(), written.end(), &q); }
};

bool in_rotation(const civ::Query* q) {
    return std::find(kRotation.begin(), kRotation.end(), q) != kRotation.end();
}

// The rotation as the radio sees it, written out once: a reordered table shows here.
const std::vector<std::vector<std::uint8_t>> kRotationBodies = {
    {0x03},
    {0x04},
    {0x0F},
    {0x14, 0x01},
    {0x14, 0x02},
    {0x14, 0x03},
    {0x14, 0x0A},
    {0x14, 0x0B},
    {0x14, 0x0E},
    {0x14, 0x15},
    {0x16, 0x02},
    {0x11},
    {0x16, 0x12},
    {0x1C, 0x01},
    {0x1A, 0x05, 0x00, 0x60},
    {0x1A, 0x05, 0x00, 0x65},
    {0x16, 0x22},
    {0x16, 0x40},
    {0x14, 0x12},
    {0x14, 0x06},
};

std::vector<std::uint8_t> body_of(const civ::Query* q) {
    const auto frame = q->frame();
    // FE FE 94 E0 ... FD
    return {frame.begin() + 4, frame.end() - 1};
}

TEST(PollSchedule, ReceiveRates) {
    ScheduleRun run;
    run.for_time(10s, false);
    // Each timer keeps its cadence despite the loop's jitter.
    EXPECT_NEAR(run.count(civ::query::kSMeter), 250, 2);
    EXPECT_NEAR(run.count(civ::query::kTransmitState), 125, 2);
    std::vector<const civ::Query*> rotation;
    for (const civ::Query* q : run.written)
        if (in_rotation(q)) rotation.push_back(q);
    EXPECT_NEAR(rotation.size(), 66, 2);
    ASSERT_EQ(kRotationBodies.size(), 20u);
    for (std::size_t i = 0; i < rotation.size(); ++i) {
        const auto frame = rotation[i]->frame();
        ASSERT_GE(frame.size(), 5u);
        EXPECT_EQ((std::vector<std::uint8_t>(frame.begin(), frame.begin() + 4)),
                  (std::vector<std::uint8_t>{0xFE, 0xFE, 0x94, 0xE0}));
        EXPECT_EQ(frame.back(), 0xFD);
        EXPECT_EQ(body_of(rotation[i]), kRotationBodies[i % kRotationBodies.size()]) << i;
    }
    for (const civ::Query* q : kTransmitMeters) EXPECT_EQ(run.count(*q), 0u);
}

// A worker that sleeps until next_due() wakes only when something is due and keeps
// the same rates as one that ticks, receiving and transmitting; every wake-up is a
// meter poll's, the others ride with it.
TEST(PollSchedule, SleepingUntilNextDueKeepsTheRates) {
    for (const bool transmitting : {false, true}) {
        SCOPED_TRACE(transmitting ? "transmitting" : "receiving");
        ScheduleRun run;
        run.schedule.due(run.now, transmitting);
        const auto end = run.t0 + 10s;
        int empty_wakes = 0, wakes = 0;
        while (run.now < end) {
            const auto next = run.schedule.next_due();
            ASSERT_GT(next, run.now);
            run.now = next;
            ++wakes;
            const DueQueries due = run.schedule.due(run.now, transmitting);
            if (due.count == 0) ++empty_wakes;
            for (const civ::Query* q : due) run.written.push_back(q);
        }
        EXPECT_EQ(empty_wakes, 0);
        EXPECT_NEAR(wakes, 250, 1);
        EXPECT_NEAR(run.count(civ::query::kTransmitState), 125, 1);
        const std::size_t rotation = std::count_if(run.written.begin(), run.written.end(), in_rotation);
        if (transmitting) {
            for (const civ::Query* q : kTransmitMeters) EXPECT_NEAR(run.count(*q), 62, 1);
            EXPECT_EQ(rotation, 0u);
        } else {
            EXPECT_NEAR(run.count(civ::query::kSMeter), 250, 1);
            EXPECT_NEAR(rotation, 66, 1);
        }
    }
}

TEST(PollSchedule, TransmitPollsOnlyMetersAndState) {
    ScheduleRun run;
    run.for_time(1s, false);
    const std::size_t index_at_key = run.schedule.rotation_index();
    const std::size_t before = run.written.size();
    run.for_time(4s, true);
    std::vector<const civ::Query*> keyed(run.written.begin() + before, run.written.end());
    std::map<const civ::Query*, int> seen;
    std::vector<const civ::Query*> meters;
    for (const civ::Query* q : keyed) {
        ++seen[q];
        if (q != &civ::query::kTransmitState) meters.push_back(q);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_NEAR(seen[&civ::query::kTransmitState], 50, 2);
    EXPECT_NEAR(meters.size(), 100, 2);
    for (std::size_t i = 0; i < meters.size(); ++i) EXPECT_EQ(meters[i], kTransmitMeters[i % 4]) << i;
    EXPECT_EQ(run.schedule.rotation_index(), index_at_key);

    // Back on receive, the rotation goes on from where it paused.
    const std::size_t after = run.written.size();
    run.for_time(1s, false);
    std::vector<const civ::Query*> rotation;
    for (std::size_t i = after; i < run.written.size(); ++i)
        if (in_rotation(run.written[i])) rotation.push_back(run.written[i]);
    ASSERT_FALSE(rotation.empty());
    EXPECT_EQ(rotation.front(), kRotation[index_at_key]);
    EXPECT_EQ(rotation[1], kRotation[(index_at_key + 1) % kRotation.size()]);
}

TEST(PollSchedule, LongStallDoesNotBurst) {
    ScheduleRun run;
    run.for_time(200ms, false);
    // A burst of commands held the loop for 600 ms: one of each, not a backlog.
    run.now += 600ms;
    const std::size_t before = run.written.size();
    for (const civ::Query* q : run.schedule.due(run.now, false)) run.written.push_back(q);
    EXPECT_EQ(run.written.size() - before, 3u);
    EXPECT_TRUE(run.schedule.due(run.now + 1ms, false).count == 0);
}

// However long a burst of commands held the loop, the timers come out of it in
// step: each transmit-state poll goes out with a meter poll, in one wake-up.
TEST(PollSchedule, TimersComeOutOfAStallInStep) {
    for (const auto stall : {50ms, 90ms, 100ms, 130ms, 170ms, 250ms, 600ms}) {
        SCOPED_TRACE(stall.count());
        ScheduleRun run;
        run.for_time(300ms, false);
        run.now += stall;
        int state_polls = 0;
        for (const auto end = run.now + 2s; run.now < end; run.now = run.schedule.next_due()) {
            const DueQueries due = run.schedule.due(run.now, false);
            const bool meter = std::find(due.begin(), due.end(), &civ::query::kSMeter) != due.end();
            const bool state = std::find(due.begin(), due.end(), &civ::query::kTransmitState) != due.end();
            state_polls += state;
            EXPECT_TRUE(meter || !state) << "a transmit-state poll on its own";
        }
        EXPECT_NEAR(state_polls, 25, 1);
    }
}

TEST(PollSchedule, NothingBeforeTheFirstPeriod) {
    ScheduleRun run;
    EXPECT_EQ(run.schedule.due(run.t0 + 39ms, false).count, 0u);
    const DueQueries due = run.schedule.due(run.t0 + 40ms, false);
    ASSERT_EQ(due.count, 1u);
    EXPECT_EQ(due.queries[0], &civ::query::kSMeter);
}

} // namespace
} // namespace kestrane
