// A redraw requester that counts the requests; the link worker asks from its own thread.
#pragma once

#include "comm/link.h"

#include <atomic>

namespace kestrane::test_support {

class CountingRedraw final : public RedrawRequester {
  public:
    void request_redraw() override { ++count; }
    std::atomic<int> count{0};
};

} // namespace kestrane::test_support
