// Redraw requests from any thread, as glfwPostEmptyEvent wake-ups. A request
// from another thread (the link worker, the EiBi download, the CAT port) only
// wakes the loop, which then looks at what arrived; a request from the window
// thread itself means its own code changed the state, and always draws a frame.
// News of polled values wakes the loop only while it waits for none: when a
// frame is already due at a set time it takes the news in then, and is not
// woken for each of the many replies a second in between.
#pragma once

#include "comm/link.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace kestrane {

class WakeRequester final : public RedrawRequester {
  public:
    // `post` wakes the loop (tests count the calls).
    explicit WakeRequester(std::function<void()> post = {});

    void request_redraw() override;
    void report_news() override;

    // Asked before each wait, with whether news is to wake the loop during it.
    // False when news came since the last take_news: the loop must look first.
    bool may_sleep(bool news_wakes);
    // True once after news came.
    bool take_news() { return news_.exchange(false); }

    // Wakes the loop without asking for a frame (signals).
    void wake();

    // True once after the window thread asked for a redraw.
    bool take_own_request() { return own_request_.exchange(false); }

    // Called before GLFW ends: later requests do nothing.
    void close();
    // Called once GLFW is ready.
    void open();

  private:
    const std::thread::id window_thread_;
    const std::function<void()> post_;
    std::atomic<bool> own_request_{false};
    std::atomic<bool> news_{false};
    std::atomic<bool> news_wakes_{true};
    std::mutex mutex_;
    bool open_ = false;
};

} // namespace kestrane
