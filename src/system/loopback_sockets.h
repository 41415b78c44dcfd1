// The sockets of the shared CAT port, as the server's rules use them: one
// listener on 127.0.0.1, connections read and written without blocking, and
// one wait over all of them that another thread can cut short. No system
// call here: one implementation per system, so every rule of the server holds
// on each.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace kestrane {

enum class IoStatus {
    Done,       // `count` bytes moved
    WouldBlock, // nothing now; the wait says when
    Closed,     // the peer ended the connection (reads only)
    Failed,
};

struct IoResult {
    IoStatus status = IoStatus::Failed;
    std::size_t count = 0;
};

// One accepted connection; closed when destroyed.
class CatConnection {
  public:
    virtual ~CatConnection() = default;
    virtual IoResult receive(std::span<char> into) = 0;
    // Never raises a signal when the peer is gone: a failure instead.
    virtual IoResult send(std::string_view bytes) = 0;
};

struct AcceptResult {
    std::unique_ptr<CatConnection> connection; // none: nothing waiting, or a failure
    // A failure other than "nothing waiting" (out of file handles, for one): the
    // listener stays ready, so waiting on it again at once would spin.
    bool failed = false;
};

// What the server asks of one connection for one wait, and what the wait found.
struct CatWaitEntry {
    CatConnection* connection = nullptr;
    bool want_read = false;
    bool want_write = false;
    bool readable = false; // data, or the peer's end of stream
    bool writable = false;
    bool hung_up = false; // seen even when no read was asked
    bool failed = false;
};

struct CatWaitResult {
    bool ok = true;
    std::string error; // when not ok: the system's text
    bool listener_ready = false;
};

class CatListener {
  public:
    virtual ~CatListener() = default;
    virtual std::uint16_t port() const = 0; // the bound one
    virtual AcceptResult accept() = 0;
    // Until the listener (when `listen`), an entry, or wake() is ready, or the time is up.
    virtual CatWaitResult wait(bool listen, std::span<CatWaitEntry> entries,
                               std::chrono::milliseconds timeout) = 0;
    // From any thread: ends the current or the next wait early.
    virtual void wake() = 0;
};

struct ListenError {
    bool port_in_use = false;
    std::string text; // the system's
};

// Listens on 127.0.0.1 only (a transmitter is never keyable from another
// machine); port 0 takes any free port.
std::variant<std::unique_ptr<CatListener>, ListenError> listen_on_loopback(std::uint16_t port);

} // namespace kestrane
