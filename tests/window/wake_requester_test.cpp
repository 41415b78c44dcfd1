// Wake-ups of the window loop from other threads: news of polled values wakes
// it once while it waits for nothing, not at all while a frame is already due
// (it takes the news in then), and never goes unseen between the look and the sleep.
#include "window/wake_requester.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace kestrane {
namespace {

struct Counted {
    std::atomic<int> posts{0};
    WakeRequester wake{[this] { ++posts; }};
    Counted() { wake.open(); }
};

TEST(WakeRequester, NewsWakesOnceWhileWantedAndNotWhileAFrameIsDue) {
    Counted c;
    ASSERT_TRUE(c.wake.may_sleep(true));
    for (int i = 0; i < 5; ++i) c.wake.report_news();
    EXPECT_EQ(c.posts, 1) << "one wake-up for a burst of replies";
    EXPECT_TRUE(c.wake.take_news());
    EXPECT_FALSE(c.wake.take_news());

    // A frame is due at a set time: the replies wait for it.
    EXPECT_TRUE(c.wake.may_sleep(false));
    c.wake.report_news();
    EXPECT_EQ(c.posts, 1);
    // Then the loop would sleep with news waiting: it must look first.
    EXPECT_FALSE(c.wake.may_sleep(true));
    EXPECT_TRUE(c.wake.take_news());
    EXPECT_TRUE(c.wake.may_sleep(true));
    c.wake.report_news();
    EXPECT_EQ(c.posts, 2);
}

TEST(WakeRequester, RedrawRequestsAlwaysWake) {
    Counted c;
    c.wake.may_sleep(false);
    std::thread other([&] { c.wake.request_redraw(); });
    other.join();
    EXPECT_EQ(c.posts, 1);
    EXPECT_FALSE(c.wake.take_own_request()) << "another thread's request draws only what it brought";
    c.wake.request_redraw();
    EXPECT_TRUE(c.wake.take_own_request());
    c.wake.close();
    c.wake.request_redraw();
    c.wake.report_news();
    EXPECT_EQ(c.posts, 2) << "nothing reaches a closed window";
}

// News from another thread while the loop takes in, arms and sleeps: each report
// is either seen before the sleep or wakes it. The thread reports one value, then
// waits until the loop took it in, so any lost report leaves the loop asleep.
TEST(WakeRequester, NoNewsIsLostBetweenTheLookAndTheSleep) {
    Counted c;
    constexpr int kReports = 20000;
    std::atomic<int> reported{0}, taken{0};
    std::atomic<bool> failed{false};
    std::thread worker([&] {
        for (int i = 1; i <= kReports && !failed.load(); ++i) {
            reported.store(i);
            c.wake.report_news();
            while (taken.load() < i && !failed.load()) std::this_thread::yield();
        }
    });
    int posts_seen = 0;
    while (taken.load() < kReports) {
        c.wake.take_news();
        taken.store(reported.load());
        if (taken.load() == kReports) break;
        if (!c.wake.may_sleep(true)) continue; // news came meanwhile: look again
        // Asleep until a wake-up, for at most two seconds.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (c.posts == posts_seen && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
        if (c.posts == posts_seen) {
            failed.store(true);
            ADD_FAILURE() << "report " << reported.load() << " neither seen nor woke the loop (taken "
                          << taken.load() << ")";
            break;
        }
        posts_seen = c.posts;
    }
    worker.join();
}

} // namespace
} // namespace kestrane
