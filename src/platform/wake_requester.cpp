#include "wake_requester.h"

#include <GLFW/glfw3.h>

namespace kestrane {

void WakeRequester::request_redraw() {
    if (std::this_thread::get_id() == window_thread_) own_request_.store(true);
    wake();
}

void WakeRequester::wake() {
    // glfwPostEmptyEvent is thread-safe, but not once glfwTerminate has begun.
    std::lock_guard lock(mutex_);
    if (open_) glfwPostEmptyEvent();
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
