// The shared CAT port's sockets on Winsock: 127.0.0.1 only, the port held with
// SO_EXCLUSIVEADDRUSE so that no other program can take it over, WSAPoll for
// the wait, and a loopback UDP socket that another thread writes to end it
// early (Windows has no eventfd or pipe that WSAPoll waits on).
#include "system/loopback_sockets.h"
#include "wide_text.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <utility>
#include <vector>

namespace kestrane {
namespace {

// Keeps Winsock 2.2 started for as long as an instance lives. WSACleanup runs only if WSAStartup
// succeeded, so a failed start is never paired with a cleanup, and copying is removed so that each
// start has exactly one cleanup.
struct Winsock {
    bool ok = false;
    Winsock() {
        WSADATA data;
        ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Winsock() {
        if (ok) WSACleanup();
    }
    Winsock(const Winsock&) = delete;
    Winsock& operator=(const Winsock&) = delete;
};

// Move-only owner of one SOCKET: a move leaves the source INVALID_SOCKET, so the socket is closed
// once, by whichever object holds it last.
class Socket {
  public:
    Socket() = default;
    explicit Socket(SOCKET s) : s_(s) {}
    Socket(Socket&& other) noexcept : s_(std::exchange(other.s_, INVALID_SOCKET)) {}
    Socket& operator=(Socket&& other) noexcept {
        // Guards self-move, which would otherwise close the very socket it is about to keep.
        if (this != &other) {
            reset();
            s_ = std::exchange(other.s_, INVALID_SOCKET);
        }
        return *this;
    }
    ~Socket() { reset(); }
    SOCKET get() const { return s_; }
    explicit operator bool() const { return s_ != INVALID_SOCKET; }

  private:
    void reset() {
        if (s_ != INVALID_SOCKET) closesocket(s_);
        s_ = INVALID_SOCKET;
    }
    SOCKET s_ = INVALID_SOCKET;
};

bool set_non_blocking(SOCKET s) {
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

class WinsockConnection final : public CatConnection {
  public:
    explicit WinsockConnection(Socket s) : socket_(std::move(s)) {}

    // Turns recv's return into an IoStatus. Zero bytes is an orderly close by the peer, and reset,
    // abort or shutdown errors also count as Closed rather than Failed, so a dropped peer is
    // handled like one that hung up.
    IoResult receive(std::span<char> into) override {
        const int n = recv(socket_.get(), into.data(), static_cast<int>(into.size()), 0);
        if (n > 0) return {IoStatus::Done, static_cast<std::size_t>(n)};
        if (n == 0) return {IoStatus::Closed, 0};
        const int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK || error == WSAEINTR) return {IoStatus::WouldBlock, 0};
        if (error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAESHUTDOWN)
            return {IoStatus::Closed, 0};
        return {IoStatus::Failed, 0};
    }

    IoResult send(std::string_view bytes) override {
        const int n = ::send(socket_.get(), bytes.data(), static_cast<int>(bytes.size()), 0);
        // A count below bytes.size() is still Done; the caller must send the rest itself.
        if (n >= 0) return {IoStatus::Done, static_cast<std::size_t>(n)};
        const int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK || error == WSAEINTR) return {IoStatus::WouldBlock, 0};
        return {IoStatus::Failed, 0};
    }

    SOCKET handle() const { return socket_.get(); }

  private:
    Socket socket_;
};

// Owns the TCP listener and the wake pair. wait polls them together with the connections' sockets,
// and wake can be called from another thread to cut a wait short.
class WinsockListener final : public CatListener {
  public:
    WinsockListener(std::shared_ptr<Winsock> winsock, Socket listener, Socket wake_in, Socket wake_out,
                    std::uint16_t port)
        : winsock_(std::move(winsock)), listener_(std::move(listener)), wake_in_(std::move(wake_in)),
          wake_out_(std::move(wake_out)), port_(port) {}

    std::uint16_t port() const override { return port_; }

    AcceptResult accept() override {
        Socket peer(::accept(listener_.get(), nullptr, nullptr));
        if (!peer) {
            const int error = WSAGetLastError();
            // A call with no client waiting, a peer that reset before accept, or an interrupted
            // call yields no connection and leaves the error flag clear; any other code sets it.
            return {nullptr, error != WSAEWOULDBLOCK && error != WSAECONNRESET && error != WSAEINTR};
        }
        // Accepted sockets inherit the listener's non-blocking mode; set it anyway.
        if (!set_non_blocking(peer.get())) return {nullptr, true};
        BOOL on = TRUE;
        // Turns off Nagle batching so that short replies leave at once.
        setsockopt(peer.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
        return {std::make_unique<WinsockConnection>(std::move(peer)), false};
    }

    CatWaitResult wait(bool listen, std::span<CatWaitEntry> entries, std::chrono::milliseconds timeout) override {
        // Slot 0 is the wake socket, slot 1 the listener and slot i + 2 entry i; results are read
        // back by these fixed indexes below.
        std::vector<WSAPOLLFD> fds;
        fds.reserve(entries.size() + 2);
        fds.push_back({wake_in_.get(), POLLRDNORM, 0});
        fds.push_back({listen ? listener_.get() : INVALID_SOCKET, POLLRDNORM, 0});
        for (const CatWaitEntry& entry : entries) {
            SHORT events = 0;
            if (entry.want_read) events |= POLLRDNORM;
            if (entry.want_write) events |= POLLWRNORM;
            // Assumes every entry's connection came from this listener's accept. A null connection
            // gets an invalid slot that is dropped before polling, so all its flags come back
            // false.
            const auto* connection = static_cast<const WinsockConnection*>(entry.connection);
            fds.push_back({connection ? connection->handle() : INVALID_SOCKET, events, 0});
        }
        // WSAPoll refuses an entry it cannot use; the listener not asked for is left out this way.
        std::vector<WSAPOLLFD> asked;
        std::vector<std::size_t> where;
        // Packs the valid slots into asked and records each one's original index in where. For
        // example, with listen false and two entries, fds has 4 slots, asked has 3, and where is
        // {0, 2, 3}.
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd == INVALID_SOCKET) continue;
            asked.push_back(fds[i]);
            where.push_back(i);
        }
        const int ready = WSAPoll(asked.data(), static_cast<ULONG>(asked.size()), static_cast<INT>(timeout.count()));
        if (ready == SOCKET_ERROR) return {false, windows_error_text(static_cast<unsigned long>(WSAGetLastError())), false};
        // Copies the results back by index, so the slots left out keep revents 0.
        for (std::size_t i = 0; i < asked.size(); ++i) fds[where[i]].revents = asked[i].revents;

        CatWaitResult result;
        if (fds[0].revents & POLLRDNORM) {
            char drain[64];
            // Reads every queued wake datagram until the non-blocking recv fails. Otherwise
            // several wake calls made before this wait would make the next wait return at once.
            while (recv(wake_in_.get(), drain, sizeof drain, 0) > 0) {
            }
        }
        // An error or hang-up on the listener also marks it ready, so the caller's accept runs and
        // reports the error.
        result.listener_ready = listen && (fds[1].revents & (POLLRDNORM | POLLERR | POLLHUP)) != 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const SHORT revents = fds[i + 2].revents;
            CatWaitEntry& entry = entries[i];
            entry.hung_up = (revents & POLLHUP) != 0;
            entry.failed = (revents & (POLLERR | POLLNVAL)) != 0;
            // A hang-up counts as readable so that receive runs and returns Closed.
            entry.readable = entry.want_read && (revents & (POLLRDNORM | POLLHUP)) != 0;
            entry.writable = entry.want_write && (revents & POLLWRNORM) != 0;
        }
        return result;
    }

    // Sends one byte to wake_in_, which ends a wait in progress or makes the next one return.
    void wake() override {
        const char byte = 1;
        ::send(wake_out_.get(), &byte, 1, 0);
    }

  private:
    // Members are destroyed in reverse order, so the three sockets are closed before this last
    // reference can run WSACleanup.
    std::shared_ptr<Winsock> winsock_; // first in, last out
    Socket listener_;
    Socket wake_in_;
    Socket wake_out_;
    std::uint16_t port_;
};

// The flag is false here, unlike the true used when bind finds the port already taken.
ListenError system_error(int error) {
    return {false, windows_error_text(static_cast<unsigned long>(error))};
}

// A UDP socket on 127.0.0.1 and one connected to it: a byte sent ends a WSAPoll.
bool make_wake_pair(Socket& in, Socket& out) {
    in = Socket(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    out = Socket(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    if (!in || !out) return false;
    // With port 0 the system picks a free port, and getsockname then reads it back into address.
    sockaddr_in address = loopback(0);
    if (bind(in.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
    int length = sizeof address;
    if (getsockname(in.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
    // Connecting out fixes its destination, so wake can use send without giving an address.
    if (connect(out.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
    // Both sockets are non-blocking, so the drain loop ends once the queue is empty and wake never
    // stalls.
    return set_non_blocking(in.get()) && set_non_blocking(out.get());
}

} // namespace

std::variant<std::unique_ptr<CatListener>, ListenError> listen_on_loopback(std::uint16_t port) {
    auto winsock = std::make_shared<Winsock>();
    if (!winsock->ok) return ListenError{false, "Winsock indisponible"};
    Socket listener(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!listener) return system_error(WSAGetLastError());
    // No other program may bind the port while Kestrane holds it (not even with SO_REUSEADDR).
    BOOL exclusive = TRUE;
    if (setsockopt(listener.get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                   sizeof exclusive) != 0)
        return system_error(WSAGetLastError());
    sockaddr_in address = loopback(port);
    if (bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = WSAGetLastError();
        // Another program's exclusive hold shows as an access refusal.
        if (error == WSAEADDRINUSE || error == WSAEACCES)
            return ListenError{true, windows_error_text(static_cast<unsigned long>(error))};
        return system_error(error);
    }
    // Non-blocking mode makes accept return WSAEWOULDBLOCK instead of waiting when no client is
    // queued.
    if (::listen(listener.get(), SOMAXCONN) != 0 || !set_non_blocking(listener.get()))
        return system_error(WSAGetLastError());
    int length = sizeof address;
    // Reads back the bound port, which differs from the argument only when 0 asked the system to
    // choose one.
    if (getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return system_error(WSAGetLastError());
    Socket wake_in, wake_out;
    if (!make_wake_pair(wake_in, wake_out)) return system_error(WSAGetLastError());
    return std::make_unique<WinsockListener>(std::move(winsock), std::move(listener), std::move(wake_in),
                                             std::move(wake_out), ntohs(address.sin_port));
}

} // namespace kestrane
