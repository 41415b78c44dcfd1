// The shared CAT port's server: a thread of its own answering reads from the
// last published snapshot and handing sets to the window thread, which applies
// them and posts the outcomes back. Non-blocking sockets under one wait, so a
// slow or stuck client never holds up another or the window. The sockets are
// behind CatListener: the rules here hold on every system.
#pragma once

#include "cat/cat_default_port.h"
#include "comm/link.h"
#include "comm/unkey_line.h"
#include "rig_snapshot.h"
#include "system/loopback_sockets.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace kestrane {

struct CatServerOptions {
    std::uint16_t port = kCatDefaultPort; // 0: any free port (tests)
    std::shared_ptr<RedrawRequester> wake_window;
    std::size_t max_clients = 32;
    // A client that keyed the transmitter and then sent nothing for this long is unkeyed.
    std::chrono::steady_clock::duration ptt_silence = std::chrono::seconds(10);
    // A connection that sent no command this long after it came is closed.
    std::chrono::steady_clock::duration idle_limit = std::chrono::seconds(5);
    // Every unkey goes to the link worker through it from the server's thread, not
    // waiting for the window's; may be null.
    std::shared_ptr<UnkeyLine> unkey_line;
    // The server's time (tests move it by hand); the steady clock when empty.
    std::function<std::chrono::steady_clock::time_point()> clock;
    // After a failed accept (out of file handles): how long new connections wait.
    std::chrono::milliseconds accept_pause = std::chrono::seconds(1);
};

// A set for the window thread. Client 0 is the server itself: an unkey for a
// connection that closed or went silent while keyed; it gets no answer. Each
// unkey has already been sent to the link worker when the window takes it.
struct CatRequest {
    CatRequest() = default;
    CatRequest(std::uint64_t client_id, CatSet value, std::optional<std::uint64_t> unkeys = std::nullopt)
        : client(client_id), set(std::move(value)), unkeys_before(unkeys) {}

    std::uint64_t client = 0;
    CatSet set;
    // A key: the unkey line's count when it was read, if the server has a line. An
    // unkey sent since (straight to the worker) wins over it.
    std::optional<std::uint64_t> unkeys_before;
};

struct CatAnswer {
    std::uint64_t client = 0;
    int code = 0;
};

inline constexpr std::size_t kCatMaxLine = 4096;
// What a client may leave unread before it counts as stuck and is dropped
// (checked at every reply, so it never holds more than this and one reply).
inline constexpr std::size_t kCatMaxUnsent = 256 * 1024;

class CatServer {
  public:
    // Binds and starts the thread; the French error text when it cannot
    // ("Port 4532 déjà utilisé" when the port is taken).
    static std::variant<std::unique_ptr<CatServer>, std::string> start(CatServerOptions options);
    // The same on a listener of the caller's.
    static std::unique_ptr<CatServer> start_on(std::unique_ptr<CatListener> listener,
                                               CatServerOptions options);
    ~CatServer(); // stops (see stop)

    CatServer(const CatServer&) = delete;
    CatServer& operator=(const CatServer&) = delete;

    std::uint16_t port() const { return port_; } // the bound one
    std::uint16_t requested_port() const { return options_.port; }
    std::size_t client_count() const { return clients_.load(); }

    // Window thread: the state reads are answered from.
    void publish(const RigSnapshot& snapshot);
    // Window thread: the sets waiting to be applied, in arrival order.
    std::vector<CatRequest> take_requests();
    // Window thread: the snapshot after the sets were applied, with their outcomes;
    // a client sees both together, so its next read has the new value.
    void complete(const RigSnapshot& snapshot, const std::vector<CatAnswer>& answers);

    // Closes every connection and ends the thread. The requests left, taken after,
    // hold an unkey for every connection that had keyed the transmitter.
    void stop();
    // The thread ended on its own (a failure of the system's sockets): why. Its
    // unkeys wait in the requests as after stop().
    std::optional<std::string> failure() const;

  private:
    CatServer(std::unique_ptr<CatListener> listener, CatServerOptions options);
    void run();
    void hand_over(std::vector<CatRequest>& requests, bool count_changed);

    std::unique_ptr<CatListener> listener_;
    std::uint16_t port_ = 0;
    CatServerOptions options_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> clients_{0};

    mutable std::mutex mutex_;
    RigSnapshot snapshot_;
    std::vector<CatRequest> requests_;
    std::vector<CatAnswer> answers_;
    std::optional<std::string> failure_;

    std::thread thread_;
};

} // namespace kestrane
