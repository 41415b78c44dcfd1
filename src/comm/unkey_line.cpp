/*
 * PTT off goes through an optional sender guarded by a mutex, so attach, detach and unkey may run
 * on different threads.
 */
#include "unkey_line.h"

#include <utility>
#include <variant>

namespace kestrane {

bool send_unkey_ahead(const Sender<RadioCommand>& sender) {
    return sender.send_ahead(cmd::SetPtt{false}, [](const RadioCommand& queued) {
        return std::holds_alternative<cmd::SetPtt>(queued);
    });
}

void UnkeyLine::attach(Sender<RadioCommand> sender) {
    std::lock_guard lock(mutex_);
    sender_ = std::move(sender);
}

void UnkeyLine::detach() {
    std::lock_guard lock(mutex_);
    sender_.reset();
}

bool UnkeyLine::unkey() {
    // Counted before taking the lock, and even when no worker is attached, so unkeys() marks
    // earlier key reads stale at once.
    ++unkeys_;
    std::lock_guard lock(mutex_);
    if (!sender_) return false;
    return send_unkey_ahead(*sender_);
}

} // namespace kestrane
