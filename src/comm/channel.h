// Unbounded multi-producer single-consumer channel. Senders are copyable; the
// receiver is unique. A receive never blocks and tells "empty" from "closed"
// (every sender gone); a send fails once the receiver is gone. A receiver that
// sleeps gives a wake-up, signalled by each send and when the last sender goes.
// An urgent value can jump the queue (send_ahead).
#pragma once

#include "system/port_wake_up.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kestrane {

enum class RecvStatus { Value, Empty, Closed };

template <class T> struct RecvResult {
    RecvStatus status = RecvStatus::Empty;
    std::optional<T> value;
};

namespace detail {
template <class T> struct ChannelCore {
    std::mutex mutex;
    std::deque<T> queue;
    int senders = 0;
    bool receiver_alive = true;
    std::shared_ptr<PortWakeUp> wake; // may be null
};
} // namespace detail

template <class T> class Sender {
  public:
    explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) { retain(); }
    Sender(const Sender& other) : core_(other.core_) { retain(); }
    Sender(Sender&& other) noexcept : core_(std::move(other.core_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(core_, other.core_);
        return *this;
    }
    ~Sender() { release(); }

    // Returns false when the receiver is gone; the value is then dropped.
    bool send(T value) const {
        if (!core_) return false;
        std::shared_ptr<PortWakeUp> wake;
        {
            std::lock_guard lock(core_->mutex);
            if (!core_->receiver_alive) return false;
            core_->queue.push_back(std::move(value));
            wake = core_->wake;
        }
        if (wake) wake->signal();
        return true;
    }

    // Puts `value` first, ahead of everything queued, and drops the queued values
    // `superseded` says it replaces. Returns false when the receiver is gone.
    template <class Superseded> bool send_ahead(T value, Superseded superseded) const {
        if (!core_) return false;
        std::shared_ptr<PortWakeUp> wake;
        {
            std::lock_guard lock(core_->mutex);
            if (!core_->receiver_alive) return false;
            std::erase_if(core_->queue, superseded);
            core_->queue.push_front(std::move(value));
            wake = core_->wake;
        }
        if (wake) wake->signal();
        return true;
    }

  private:
    void retain() {
        if (!core_) return;
        std::lock_guard lock(core_->mutex);
        ++core_->senders;
    }
    void release() {
        if (!core_) return;
        std::shared_ptr<PortWakeUp> wake;
        {
            std::lock_guard lock(core_->mutex);
            if (--core_->senders == 0) wake = core_->wake;
        }
        if (wake) wake->signal();
    }
    std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T> class Receiver {
  public:
    explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&& other) noexcept : core_(std::move(other.core_)) {}
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            close();
            core_ = std::move(other.core_);
        }
        return *this;
    }
    ~Receiver() { close(); }

    RecvResult<T> try_recv() {
        RecvResult<T> result;
        if (!core_) {
            result.status = RecvStatus::Closed;
            return result;
        }
        std::lock_guard lock(core_->mutex);
        if (!core_->queue.empty()) {
            result.status = RecvStatus::Value;
            result.value = std::move(core_->queue.front());
            core_->queue.pop_front();
        } else {
            result.status = core_->senders == 0 ? RecvStatus::Closed : RecvStatus::Empty;
        }
        return result;
    }

    // From now on each send, and the last sender's going, signals `wake`.
    void wake_with(std::shared_ptr<PortWakeUp> wake) {
        if (!core_) return;
        std::lock_guard lock(core_->mutex);
        core_->wake = std::move(wake);
    }

  private:
    void close() {
        if (!core_) return;
        std::lock_guard lock(core_->mutex);
        core_->receiver_alive = false;
        core_->queue.clear();
        core_->wake.reset();
    }
    std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T> std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto core = std::make_shared<detail::ChannelCore<T>>();
    return {Sender<T>(core), Receiver<T>(core)};
}

} // namespace kestrane
