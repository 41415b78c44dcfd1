#include "wake_requester.h"

#include <GLFW/glfw3.h>

#include <utility>

namespace kestrane {

WakeRequester::WakeRequester(std::function<void()> post)
    : window_thread_(std::this_thread::get_id()),
      post_(post ? std::move(post) : [] { glfwPostEmptyEvent(); }) {}

void WakeRequester::request_redraw() {
    if (std::this_thread::get_id() == window_thread_) own_request_.store(true);
    wake();
}

void WakeRequester::wake() {
    // glfwPostEmptyEvent is thread-safe, but not once glfwTerminate has begun.
    std::lock_guard lock(mutex_);
    if (open_) post_();
}

void WakeRequester::report_news() {
    // The news first, then the look at whether it may wake: a loop that arms the
    // wake-up at the same moment sees the news instead (both are sequentially consistent).
    news_.store(true);
    if (news_wakes_.exchange(false)) wake();
}

bool WakeRequester::may_sleep(bool news_wakes) {
    news_wakes_.store(news_wakes);
    return !(news_wakes && news_.load());
}

void WakeRequester::open() {
    std::lock_guard lock(mutex_);
    open_ = true;
}

void WakeRequester::close() {
    std::lock_guard lock(mutex_);
    open_ = false;
}

} // namespace kestrane
