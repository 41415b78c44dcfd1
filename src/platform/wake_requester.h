// Redraw requests from any thread, as glfwPostEmptyEvent wake-ups. A request
// from another thread (the link worker, the EiBi download) only wakes the loop,
// which then looks at what arrived; a request from the window thread itself
// means its own code changed the state, and always draws a frame.
#pragma once

#include "comm/link.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace kestrane {

class WakeRequester final : public RedrawRequester {
  public:
    WakeRequester() : window_thread_(std::this_thread::get_id()) {}

    void request_redraw() override;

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
    std::atomic<bool> own_request_{false};
    std::mutex mutex_;
    bool open_ = false;
};

} // namespace kestrane
