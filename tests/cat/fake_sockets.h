// The CAT server's sockets played by the test: connections whose input the test
// writes and whose output it can refuse, a listener whose accept can fail, and a
// wait that can fail; every wait and every send attempt recorded.
#pragma once

#include "system/loopback_sockets.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrane::test_support {

struct FakeWire {
    std::mutex mutex;
    std::string input; // what the client sent, not yet read by the server
    bool closed_by_peer = false;
    bool accepts_output = true;   // false: every send would block
    std::string output;           // what the server sent
    std::size_t largest_send = 0; // the most the server ever tried to send at once
    bool closed_by_server = false;
};

class FakeConnection final : public CatConnection {
  public:
    explicit FakeConnection(std::shared_ptr<FakeWire> wire) : wire_(std::move(wire)) {}
    ~FakeConnection() override {
        std::lock_guard lock(wire_->mutex);
        wire_->closed_by_server = true;
    }
    IoResult receive(std::span<char> into) override {
        std::lock_guard lock(wire_->mutex);
        if (wire_->input.empty()) return {wire_->closed_by_peer ? IoStatus::Closed : IoStatus::WouldBlock, 0};
        const std::size_t n = std::min(into.size(), wire_->input.size());
        std::copy_n(wire_->input.data(), n, into.data());
        wire_->input.erase(0, n);
        return {IoStatus::Done, n};
    }
    IoResult send(std::string_view bytes) override {
        std::lock_guard lock(wire_->mutex);
        wire_->largest_send = std::max(wire_->largest_send, bytes.size());
        if (!wire_->accepts_output) return {IoStatus::WouldBlock, 0};
        wire_->output.append(bytes);
        return {IoStatus::Done, bytes.size()};
    }
    bool has_input() {
        std::lock_guard lock(wire_->mutex);
        return !wire_->input.empty() || wire_->closed_by_peer;
    }
    bool writable() {
        std::lock_guard lock(wire_->mutex);
        return wire_->accepts_output;
    }

  private:
    std::shared_ptr<FakeWire> wire_;
};

struct FakeWait {
    bool listen;
    std::chrono::milliseconds timeout;
};

class FakeListener final : public CatListener {
  public:
    std::uint16_t port() const override { return 4532; }

    // A new client; its wire stays with the test.
    std::shared_ptr<FakeWire> connect() {
        auto wire = std::make_shared<FakeWire>();
        std::lock_guard lock(mutex_);
        waiting_.push_back(wire);
        changed_.notify_all();
        return wire;
    }
    // Accepts fail while this is set, as when the process is out of file handles.
    void fail_accepts(bool on) {
        std::lock_guard lock(mutex_);
        accept_fails_ = on;
        changed_.notify_all();
    }
    // The next wait fails with this text.
    void fail_wait(std::string error) {
        std::lock_guard lock(mutex_);
        wait_error_ = std::move(error);
        changed_.notify_all();
    }
    // The client's side of a wire: what it writes, and its end of the stream.
    void client_sends(FakeWire& wire, std::string_view bytes) {
        {
            std::lock_guard lock(wire.mutex);
            wire.input.append(bytes);
        }
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }
    void client_closes(FakeWire& wire) {
        {
            std::lock_guard lock(wire.mutex);
            wire.closed_by_peer = true;
        }
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }

    std::vector<FakeWait> waits() {
        std::lock_guard lock(mutex_);
        return waits_;
    }
    std::size_t accept_attempts() {
        std::lock_guard lock(mutex_);
        return accept_attempts_;
    }

    AcceptResult accept() override {
        std::lock_guard lock(mutex_);
        ++accept_attempts_;
        if (accept_fails_) return {nullptr, true};
        if (waiting_.empty()) return {nullptr, false};
        auto wire = waiting_.front();
        waiting_.pop_front();
        return {std::make_unique<FakeConnection>(std::move(wire)), false};
    }

    CatWaitResult wait(bool listen, std::span<CatWaitEntry> entries,
                       std::chrono::milliseconds timeout) override {
        std::unique_lock lock(mutex_);
        waits_.push_back({listen, timeout});
        CatWaitResult result;
        auto ready = [&] {
            if (wait_error_ || woken_) return true;
            if (listen && (accept_fails_ || !waiting_.empty())) return true;
            for (const CatWaitEntry& e : entries) {
                auto* c = static_cast<FakeConnection*>(e.connection);
                if ((e.want_read && c->has_input()) || (e.want_write && c->writable())) return true;
            }
            return false;
        };
        changed_.wait_for(lock, timeout, ready);
        woken_ = false;
        if (wait_error_) {
            result.ok = false;
            result.error = *wait_error_;
            return result;
        }
        result.listener_ready = listen && (accept_fails_ || !waiting_.empty());
        for (CatWaitEntry& e : entries) {
            auto* c = static_cast<FakeConnection*>(e.connection);
            e.readable = e.want_read && c->has_input();
            e.writable = e.want_write && c->writable();
        }
        return result;
    }

    void wake() override {
        std::lock_guard lock(mutex_);
        woken_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<FakeWire>> waiting_;
    bool accept_fails_ = false;
    std::optional<std::string> wait_error_;
    bool woken_ = false;
    std::vector<FakeWait> waits_;
    std::size_t accept_attempts_ = 0;
};

} // namespace kestrane::test_support
