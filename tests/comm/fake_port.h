// A serial port double for the worker: records every write with its time and
// serves bytes that the test (or a reply hook) puts in. Its wait sleeps as the
// real port's does, until bytes, a read failure, a wake-up or the timeout.
#pragma once

#include "system/serial_port.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrane::test_support {

// One captured write, with the steady-clock time it was taken and a copy of its bytes, so a test
// can check both the order and the spacing of frames.
struct Write {
    std::chrono::steady_clock::time_point at;
    std::vector<std::uint8_t> bytes;
};

// Derives from enable_shared_from_this so that wake_up can hand out a weak reference. The fake
// must already be owned by a shared_ptr when wake_up is called, or weak_from_this is empty and
// every signal does nothing.
class FakePort final : public SerialPort, public std::enable_shared_from_this<FakePort> {
  public:
    // Called under no lock with each write; may call feed().
    std::function<void(const std::vector<std::uint8_t>&)> on_write;

    // Appends to the queue and notifies every waiter, so a blocked wait or read returns as soon as
    // bytes arrive.
    void feed(std::vector<std::uint8_t> bytes) {
        std::lock_guard lock(mutex_);
        incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
        ready_.notify_all();
    }
    // Nothing here clears the error once it is set. read reports it only after the queued bytes
    // are used up, because queued data is served first.
    void fail_reads(std::string text) {
        std::lock_guard lock(mutex_);
        read_error_ = std::move(text);
        ready_.notify_all();
    }
    // Returns a copy made under the lock, so the caller can inspect it while the worker keeps
    // writing.
    std::vector<Write> writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }

    // How many waits the worker began, and how many of them a wake-up ended.
    int waits() const {
        std::lock_guard lock(mutex_);
        return waits_;
    }
    int wakes_taken() const {
        std::lock_guard lock(mutex_);
        return wakes_taken_;
    }

    WaitResult wait(std::chrono::milliseconds timeout) override {
        std::unique_lock lock(mutex_);
        ++waits_;
        // The predicate is checked before sleeping, so a wake-up signalled before this wait began
        // still ends it at once, because woken_ stays set until a wait consumes it.
        ready_.wait_for(lock, timeout, [&] { return !incoming_.empty() || read_error_ || woken_; });
        // Clearing the flag makes one signal end only one wait. The wake is counted whenever it
        // was set, even when bytes also arrived.
        const bool woken = std::exchange(woken_, false);
        if (woken) ++wakes_taken_;
        // Readable wins over Woken: if bytes and a wake-up are both present, the result is
        // Readable, but the wake is still consumed and counted.
        if (!incoming_.empty() || read_error_) return WaitResult::Readable;
        return woken ? WaitResult::Woken : WaitResult::Timeout;
    }

    std::shared_ptr<PortWakeUp> wake_up() override {
        struct Wake final : PortWakeUp {
            std::weak_ptr<FakePort> port;
            void signal() override {
                // lock() fails once the fake has been destroyed, and the signal then does nothing.
                if (auto p = port.lock()) {
                    std::lock_guard lock(p->mutex_);
                    p->woken_ = true;
                    p->ready_.notify_all();
                }
            }
        };
        auto wake = std::make_shared<Wake>();
        wake->port = weak_from_this();
        return wake;
    }

    ReadResult read(std::span<std::uint8_t> buffer) override {
        std::unique_lock lock(mutex_);
        // Waits up to kSerialReadTimeoutMs. If that passes with no bytes and no error, the
        // default-constructed ReadResult is returned unchanged.
        ready_.wait_for(lock, std::chrono::milliseconds(kSerialReadTimeoutMs),
                        [&] { return !incoming_.empty() || read_error_; });
        ReadResult result;
        if (!incoming_.empty()) {
            // Copies no more than the buffer holds, and the rest stays queued. For example, with
            // 10 bytes queued and a 4-byte buffer, 4 are returned and 6 wait for the next read.
            const std::size_t n = std::min(buffer.size(), incoming_.size());
            std::copy_n(incoming_.begin(), n, buffer.begin());
            incoming_.erase(incoming_.begin(), incoming_.begin() + static_cast<std::ptrdiff_t>(n));
            result.status = ReadResult::Status::Data;
            result.count = n;
        } else if (read_error_) {
            result.status = ReadResult::Status::Error;
            result.error = *read_error_;
        }
        return result;
    }

    bool write(std::span<const std::uint8_t> bytes) override {
        // The copy is taken once, so the hook receives exactly the bytes that were recorded.
        std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
        {
            std::lock_guard lock(mutex_);
            writes_.push_back({std::chrono::steady_clock::now(), copy});
        }
        // The hook is called after the lock is released, because it may call feed, which takes the
        // same non-recursive mutex.
        if (on_write) on_write(copy);
        return true;
    }

  private:
    // Guards every field below. It is mutable so the const getters can lock it.
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::uint8_t> incoming_;
    std::optional<std::string> read_error_;
    bool woken_ = false;
    int waits_ = 0;
    int wakes_taken_ = 0;
    std::vector<Write> writes_;
};

// Lets the test keep the fake after the worker released (closed) its port.
class PortHandle final : public SerialPort {
  public:
    // Shares ownership of the fake with the test, so the fake outlives this handle.
    PortHandle(std::shared_ptr<FakePort> port, std::shared_ptr<std::atomic<bool>> closed)
        : port_(std::move(port)), closed_(std::move(closed)) {}
    // Setting the shared flag here is how the test sees that the worker has closed its port.
    ~PortHandle() override { closed_->store(true); }
    WaitResult wait(std::chrono::milliseconds timeout) override { return port_->wait(timeout); }
    std::shared_ptr<PortWakeUp> wake_up() override { return port_->wake_up(); }
    ReadResult read(std::span<std::uint8_t> buffer) override { return port_->read(buffer); }
    bool write(std::span<const std::uint8_t> bytes) override { return port_->write(bytes); }

  private:
    std::shared_ptr<FakePort> port_;
    std::shared_ptr<std::atomic<bool>> closed_;
};

} // namespace kestrane::test_support
