// Ends the link worker's wait on its port from another thread: the command
// channel signals it with each command queued, and when its last sender goes.
#pragma once

namespace kestrane {

class PortWakeUp {
  public:
    virtual ~PortWakeUp() = default;
    // Any thread, any number of times; signals not yet waited for count as one.
    virtual void signal() = 0;
};

} // namespace kestrane
