// PTT off from any thread straight to the current link worker: ahead of every
// queued command, so a busy window thread or a long backlog never keeps the
// transmitter keyed. The window thread attaches each new worker and detaches it.
#pragma once

#include "channel.h"
#include "radio_command.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

namespace kestrane {

// PTT off first in the worker's queue; the PTT commands queued before it are
// dropped, since none of them may key the transmitter again after it. Returns
// false when the worker is gone.
bool send_unkey_ahead(const Sender<RadioCommand>& sender);

class UnkeyLine {
  public:
    void attach(Sender<RadioCommand> sender);
    void detach();
    // send_unkey_ahead to the attached worker; false when there is none.
    bool unkey();
    // How many unkeys were asked for so far: a key read before the last of them
    // is stale, and must not be applied after it.
    std::uint64_t unkeys() const { return unkeys_.load(); }

  private:
    std::atomic<std::uint64_t> unkeys_{0};
    std::mutex mutex_;
    std::optional<Sender<RadioCommand>> sender_;
};

} // namespace kestrane
