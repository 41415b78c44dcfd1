// When the window draws: after input and changes only, periodically while the
// VFO card is hovered or a caret shows, never for a wake-up that brought nothing.
#include "helpers/recording_texture.h"
#include "render/redraw_policy.h"
#include "scope/waterfall.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using Clock = RedrawPolicy::Clock;

// Drives the policy the way the loop does, on a clock of its own.
struct Loop {
    Clock::time_point now = Clock::time_point() + 1h;
    RedrawPolicy policy{now};
    int drawn = 0;

    // One wake-up after sleeping as long as the policy allowed (or `at_most`).
    void wake(WakeUp w = {}, Clock::duration at_most = 1h) {
        now += std::min(policy.sleep_for(now), at_most);
        if (policy.should_draw(w, now)) {
            policy.frame_drawn(now);
            ++drawn;
        }
    }
    // Wakes until the policy owes nothing and would sleep for good.
    int settle() {
        const int before = drawn;
        for (int i = 0; i < 20 && policy.frames_owed() > 0; ++i) wake();
        return drawn - before;
    }
};

TEST(RedrawPolicy, FirstFramesThenSleep) {
    Loop loop;
    loop.wake();
    EXPECT_EQ(loop.drawn + loop.settle(), RedrawPolicy::kFramesAfterInput);
    EXPECT_EQ(loop.policy.sleep_for(loop.now), RedrawPolicy::kLongestSleep);
}

TEST(RedrawPolicy, WakeUpsThatBringNothingDrawNothing) {
    Loop loop;
    loop.wake();
    loop.settle();
    const int before = loop.drawn;
    // The worker's redraw requests for answers equal to what is held: no change, no input.
    for (int i = 0; i < 100; ++i) loop.wake({}, 30ms);
    EXPECT_EQ(loop.drawn, before);
}

TEST(RedrawPolicy, InputOwesAFewFramesAndAnOwnRequestOne) {
    struct Case {
        const char* name;
        WakeUp wake;
        int frames;
    };
    const Case cases[] = {
        {"input", {.input = true}, RedrawPolicy::kFramesAfterInput},
        {"own request", {.own_request = true}, 1},
        {"radio news", {.state_changed = true}, 1},
        {"minute", {.minute_changed = true}, 1},
        {"input and news", {.input = true, .state_changed = true}, RedrawPolicy::kFramesAfterInput},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loop loop;
        loop.wake();
        loop.settle();
        const int before = loop.drawn;
        loop.wake(c.wake, 1s);
        EXPECT_EQ(loop.drawn - before + loop.settle(), c.frames);
        EXPECT_EQ(loop.policy.sleep_for(loop.now), RedrawPolicy::kLongestSleep);
    }
}

TEST(RedrawPolicy, RadioNewsIsDrawnAtMostTenTimesASecond) {
    Loop loop;
    loop.wake();
    loop.settle();
    // The S-meter changes with every 40 ms poll, for two seconds.
    const int before = loop.drawn;
    for (int i = 0; i < 50; ++i) {
        loop.now += 40ms;
        if (loop.policy.should_draw({.state_changed = true}, loop.now)) {
            loop.policy.frame_drawn(loop.now);
            ++loop.drawn;
        }
    }
    EXPECT_GE(loop.drawn - before, 15);
    EXPECT_LE(loop.drawn - before, 21);
    // The last change is not lost: the loop wakes in time to draw it.
    EXPECT_TRUE(loop.policy.change_pending() || loop.policy.frames_owed() == 0);
    if (loop.policy.change_pending()) {
        EXPECT_LE(loop.policy.sleep_for(loop.now), RedrawPolicy::kChangeInterval);
        loop.wake();
        EXPECT_FALSE(loop.policy.change_pending());
    }

    // News after a quiet spell is drawn at once.
    loop.now += 5s;
    EXPECT_TRUE(loop.policy.should_draw({.state_changed = true}, loop.now));
}

// Replies come every 25 ms, changed or not. The loop sleeps as the window's does:
// until the next reply unless the news is held or a frame is due at a set time.
// It looks at them at most ten times a second, and while they change every look
// draws, on the same beat as when each reply woke it.
TEST(RedrawPolicy, RepliesThatKeepComingAreLookedAtTenTimesASecond) {
    for (const bool changing : {false, true}) {
        SCOPED_TRACE(changing ? "changing" : "unchanged");
        Loop loop;
        loop.wake();
        loop.settle();
        const auto start = loop.now;
        auto next_reply = start + 25ms;
        int looks = 0;
        const int before = loop.drawn;
        while (loop.now < start + 2s) {
            auto wake_at = loop.now + loop.policy.sleep_for(loop.now);
            const auto hold = loop.policy.news_hold(loop.now);
            if (!loop.policy.change_pending())
                wake_at = std::min(wake_at, hold > hold.zero() ? loop.now + hold : next_reply);
            loop.now = wake_at;
            bool news = false;
            for (; next_reply <= loop.now; next_reply += 25ms) news = true;
            ++looks;
            if (loop.policy.should_draw({.state_changed = changing && news, .news = news}, loop.now)) {
                loop.policy.frame_drawn(loop.now);
                ++loop.drawn;
            }
        }
        EXPECT_LE(looks, 21);
        if (changing) {
            EXPECT_GE(loop.drawn - before, 19);
        }
    }
    // A reply after a quiet spell is not held.
    Loop loop;
    loop.policy.should_draw({.news = true}, loop.now);
    EXPECT_EQ(loop.policy.news_hold(loop.now), RedrawPolicy::kChangeInterval);
    EXPECT_EQ(loop.policy.news_hold(loop.now + RedrawPolicy::kChangeInterval), Clock::duration::zero());
}

TEST(RedrawPolicy, HoverDrawsEvery150Milliseconds) {
    Loop loop;
    loop.wake();
    loop.settle();
    const WakeUp hovered{.vfo_hovered = true};
    loop.wake(hovered, 1s);
    const int before = loop.drawn;
    const auto start = loop.now;
    for (int i = 0; i < 20; ++i) {
        EXPECT_LE(loop.policy.sleep_for(loop.now), RedrawPolicy::kHoverPeriod);
        loop.wake(hovered);
    }
    EXPECT_EQ(loop.drawn - before, 20);
    EXPECT_EQ(loop.now - start, 20 * RedrawPolicy::kHoverPeriod);

    // The pointer leaves: the next wake-up draws the frame that ends the blink, then sleep.
    loop.wake({.input = true});
    loop.settle();
    EXPECT_EQ(loop.policy.sleep_for(loop.now), RedrawPolicy::kLongestSleep);
}

TEST(RedrawPolicy, CaretBlinksSlowerThanTheHover) {
    Loop loop;
    loop.wake();
    loop.settle();
    const WakeUp typing{.text_input = true};
    loop.wake(typing, 1s);
    const int before = loop.drawn;
    EXPECT_EQ(loop.policy.sleep_for(loop.now), RedrawPolicy::kCaretPeriod);
    for (int i = 0; i < 5; ++i) loop.wake(typing);
    EXPECT_EQ(loop.drawn - before, 5);
}

TEST(RedrawPolicy, InputFloodIsCappedNearSixtyFrames) {
    Loop loop;
    loop.wake();
    loop.settle();
    const int before = loop.drawn;
    // A mouse moved fast: an event every 2 ms for one second.
    for (int i = 0; i < 500; ++i) {
        loop.now += 2ms;
        if (loop.policy.should_draw({.input = true}, loop.now)) {
            loop.policy.frame_drawn(loop.now);
            ++loop.drawn;
        }
    }
    EXPECT_GE(loop.drawn - before, 50);
    EXPECT_LE(loop.drawn - before, 63);
}

// The loop with the scope: lines arrive as wake-ups (the worker's redraw request
// after each), each frame uploads what is due as the scope window does, and the
// policy learns the next upload slot before weighing a wake-up and after a frame.
struct ScopeRun {
    int frames = 0;
    int lines = 0;
    bool last_line_shown = false;
    std::vector<Clock::time_point> uploads;
};

ScopeRun stream_lines(bool shown, Clock::duration line_gap, int line_count) {
    Loop loop;
    loop.wake();
    loop.settle();
    test_support::RecordingTexture gpu;
    ScopeState scope;
    scope.image.assign(475 * 100 * 4, 0);
    scope.gpu = &gpu;
    scope.show_window = shown;
    scope.last_upload = loop.now - 1s;
    scope.dirty = false;
    auto due = [&] { return scope.show_window ? next_upload_due(scope) : std::nullopt; };

    ScopeRun run;
    auto next_line = loop.now + line_gap;
    const auto end = loop.now + line_gap * line_count + 200ms; // time for the last upload
    while (loop.now < end) {
        loop.policy.scope_upload_due(due());
        loop.now = std::min(loop.now + loop.policy.sleep_for(loop.now), next_line);
        if (loop.now == next_line && run.lines < line_count) {
            push_line(scope, std::vector<std::uint8_t>(475, static_cast<std::uint8_t>(run.lines)));
            ++run.lines;
            next_line += line_gap;
        } else if (loop.now == next_line) {
            next_line += line_gap;
        }
        loop.policy.scope_upload_due(due());
        if (!loop.policy.should_draw({}, loop.now)) continue;
        if (scope.show_window && upload_waterfall_texture(scope, loop.now)) run.uploads.push_back(loop.now);
        loop.policy.frame_drawn(loop.now);
        ++run.frames;
    }
    run.last_line_shown =
        !gpu.uploads.empty() && gpu.shown(scope.texture_head) == test_support::picture_in_order(scope);
    return run;
}

TEST(RedrawPolicy, TheShownScopeFollowsItsLinesAtMostOnceIn33Milliseconds) {
    // 15 sweeps a second: a frame and an upload for every line.
    const ScopeRun steady = stream_lines(true, 66ms, 45);
    EXPECT_EQ(steady.uploads.size(), 45u);
    EXPECT_EQ(steady.frames, 45);
    EXPECT_TRUE(steady.last_line_shown);

    // A line every 10 ms: uploads 33 ms apart at the least, the last picture still shown.
    const ScopeRun flood = stream_lines(true, 10ms, 200);
    for (std::size_t i = 1; i < flood.uploads.size(); ++i)
        EXPECT_GE(flood.uploads[i] - flood.uploads[i - 1], kUploadInterval);
    EXPECT_GE(flood.uploads.size(), 50u);
    EXPECT_LE(flood.uploads.size(), 62u);
    EXPECT_TRUE(flood.last_line_shown);
}

TEST(RedrawPolicy, LinesForAHiddenScopeDrawNothing) {
    const ScopeRun hidden = stream_lines(false, 66ms, 45);
    EXPECT_EQ(hidden.lines, 45);
    EXPECT_EQ(hidden.frames, 0);
    EXPECT_TRUE(hidden.uploads.empty());
}

} // namespace
} // namespace kestrane
