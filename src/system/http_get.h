// One HTTP GET of a whole body into memory: the download as the rest of the
// program sees it. Each system has its own implementation of http_get.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace kestrane {

struct HttpGetOptions {
    std::string url;
    std::chrono::milliseconds connect_timeout{15000};
    // A transfer slower than stall_rate bytes a second for stall_time is abandoned.
    std::chrono::seconds stall_time{30};
    long stall_rate = 1024;
    // A longer body is refused (at once when its announced length is longer).
    std::uint64_t max_body = std::uint64_t{64} << 20;
    std::string user_agent;
};

// What a running transfer shares with other threads.
struct HttpWatch {
    const std::atomic<bool>* stop = nullptr;         // once set, the transfer ends
    std::atomic<std::uint64_t>* received = nullptr;  // the body's bytes so far
    std::atomic<std::uint64_t>* announced = nullptr; // its announced length, once known
    // Called about ten times a second while the transfer runs.
    std::function<void()> progress;
};

struct HttpGetResult {
    enum class Outcome {
        Body,        // `body` holds the whole body of a successful answer
        NoClient,    // the HTTP client could not be started
        HttpError,   // the server answered with `status`, 400 or more
        Unreachable, // no answer: `message` is the transfer's own description
        BodyFailed,  // an answer began (or was too long) and its body could not be read whole
    };
    Outcome outcome = Outcome::NoClient;
    std::string body;
    long status = 0;
    std::string message;
};

// Follows at most 5 redirects, never from HTTPS to HTTP, and checks the server's
// certificate. A stop ends the transfer as a failure.
HttpGetResult http_get(const HttpGetOptions& options, const HttpWatch& watch);

} // namespace kestrane
