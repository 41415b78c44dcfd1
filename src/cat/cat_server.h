// The shared CAT port's sockets: a thread of its own listening on 127.0.0.1
// only (a transmitter is never keyable from another machine), answering reads
// from the last published snapshot and handing sets to the window thread, which
// applies them and posts the outcomes back. Non-blocking sockets under one poll
// loop, so a slow or stuck client never holds up another or the window.
#pragma once

#include "comm/link.h"
#include "rig_snapshot.h"
#include "support/unique_fd.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace kestrane {

struct CatServerOptions {
    std::uint16_t port = 4532; // 0: any free port (tests)
    std::shared_ptr<RedrawRequester> wake_window;
    std::size_t max_clients = 32;
    // A client that keyed the transmitter and then sent nothing for this long is unkeyed.
    std::chrono::steady_clock::duration ptt_silence = std::chrono::seconds(10);
};

// A set for the window thread. Client 0 is the server itself: an unkey for a
// connection that closed or went silent while keyed; it gets no answer.
struct CatRequest {
    std::uint64_t client = 0;
    CatSet set;
};

struct CatAnswer {
    std::uint64_t client = 0;
    int code = 0;
};

inline constexpr std::size_t kCatMaxLine = 4096;

class CatServer {
  public:
    // Binds and starts the thread; the French error text when it cannot
    // ("Port 4532 déjà utilisé" when the port is taken).
    static std::variant<std::unique_ptr<CatServer>, std::string> start(CatServerOptions options);
    ~CatServer(); // closes every connection and ends the thread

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

  private:
    CatServer(UniqueFd listen_fd, UniqueFd wake_fd, std::uint16_t port, CatServerOptions options);
    void run();
    void wake_thread();

    UniqueFd listen_fd_;
    UniqueFd wake_fd_;
    std::uint16_t port_ = 0;
    CatServerOptions options_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> clients_{0};

    std::mutex mutex_;
    RigSnapshot snapshot_;
    std::vector<CatRequest> requests_;
    std::vector<CatAnswer> answers_;

    std::thread thread_;
};

} // namespace kestrane
