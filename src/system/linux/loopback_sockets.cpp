// The CAT port's sockets on Linux: non-blocking TCP sockets under poll, and an
// eventfd to cut a wait short.
#include "system/loopback_sockets.h"

#include "support/unique_fd.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrane {
namespace {

// EINTR counts as "nothing now": a call cut short by a signal is tried again after the next wait
// instead of being reported as a failure.
bool would_block(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

class LinuxConnection final : public CatConnection {
  public:
    explicit LinuxConnection(UniqueFd socket) : socket_(std::move(socket)) {}
    int fd() const { return socket_.get(); }

    IoResult receive(std::span<char> into) override {
        // A return of 0 is the peer's orderly shutdown, so it maps to Closed rather than to an
        // empty Done.
        const ssize_t n = ::recv(socket_.get(), into.data(), into.size(), 0);
        if (n > 0) return {IoStatus::Done, static_cast<std::size_t>(n)};
        if (n == 0) return {IoStatus::Closed, 0};
        return {would_block(errno) ? IoStatus::WouldBlock : IoStatus::Failed, 0};
    }

    IoResult send(std::string_view bytes) override {
        // A partial write comes back as Done with the smaller count, so the caller must send the
        // rest itself; an empty view gives Done with 0.
        const ssize_t n = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n >= 0) return {IoStatus::Done, static_cast<std::size_t>(n)};
        return {would_block(errno) ? IoStatus::WouldBlock : IoStatus::Failed, 0};
    }

  private:
    UniqueFd socket_;
};

class LinuxListener final : public CatListener {
  public:
    LinuxListener(UniqueFd listener, UniqueFd wake, std::uint16_t port)
        : listener_(std::move(listener)), wake_(std::move(wake)), port_(port) {}

    std::uint16_t port() const override { return port_; }

    AcceptResult accept() override {
        // accept4 makes the new socket non-blocking and close-on-exec in one step, which keeps
        // receive and send from ever blocking.
        UniqueFd socket(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (socket.get() >= 0) return {std::make_unique<LinuxConnection>(std::move(socket)), false};
        // A connection reset before it was taken is no failure of the listener.
        const bool failed = !would_block(errno) && errno != ECONNABORTED;
        return {nullptr, failed};
    }

    CatWaitResult wait(bool listen, std::span<CatWaitEntry> entries,
                       std::chrono::milliseconds timeout) override {
        // fds_ is reused from wait to wait; its layout is fixed: slot 0 is the eventfd, slot 1 the
        // listener, and slot i+2 is entries[i].
        fds_.clear();
        fds_.push_back({wake_.get(), POLLIN, 0});
        // poll ignores a negative descriptor, so slot 1 is kept even when not listening, and the
        // entries stay at offset 2.
        fds_.push_back({listen ? listener_.get() : -1, POLLIN, 0});
        for (const CatWaitEntry& e : entries) {
            // POLLRDHUP is always asked for, so a peer's hang-up shows even on an entry with
            // neither read nor write wanted.
            short events = POLLRDHUP;
            if (e.want_read) events |= POLLIN;
            if (e.want_write) events |= POLLOUT;
            // The cast holds only for connections that came from this listener's accept().
            fds_.push_back({static_cast<LinuxConnection*>(e.connection)->fd(), events, 0});
        }
        CatWaitResult result;
        if (::poll(fds_.data(), fds_.size(), static_cast<int>(timeout.count())) < 0) {
            // An interrupted poll returns ok with listener_ready false and leaves every entry's
            // result flags as they were.
            if (errno == EINTR) return result;
            result.ok = false;
            result.error = std::strerror(errno);
            return result;
        }
        // Reading the eventfd resets its counter, so several wake() calls end just one wait;
        // without it POLLIN would stay set and each later wait would return at once.
        if (fds_[0].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!::read(wake_.get(), &count, sizeof count);
        }
        result.listener_ready = (fds_[1].revents & POLLIN) != 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const short revents = fds_[i + 2].revents;
            entries[i].readable = (revents & POLLIN) != 0;
            entries[i].writable = (revents & POLLOUT) != 0;
            entries[i].hung_up = (revents & (POLLRDHUP | POLLHUP)) != 0;
            entries[i].failed = (revents & (POLLERR | POLLNVAL)) != 0;
        }
        return result;
    }

    void wake() override {
        // Any non-zero counter is enough to end the wait, so the write's result is not checked.
        const std::uint64_t one = 1;
        (void)!::write(wake_.get(), &one, sizeof one);
    }

  private:
    UniqueFd listener_;
    UniqueFd wake_;
    std::uint16_t port_;
    std::vector<pollfd> fds_;
};

ListenError listen_error(int error) {
    // EADDRINUSE sets port_in_use, which tells a taken port apart from any other failure.
    return {error == EADDRINUSE, std::strerror(error)};
}

} // namespace

std::variant<std::unique_ptr<CatListener>, ListenError> listen_on_loopback(std::uint16_t port) {
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (listener.get() < 0) return listen_error(errno);
    const int yes = 1;
    // A restart right after a stop must not wait for the old connections' TIME_WAIT;
    // on Linux this does not let two servers share the port.
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), 64) != 0)
        return listen_error(errno);
    // Reading the bound address back gives the real port: with port 0 the kernel picks a free one,
    // and port() reports that one.
    socklen_t length = sizeof address;
    ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length);
    UniqueFd wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (wake.get() < 0) return listen_error(errno);
    return std::unique_ptr<CatListener>(
        std::make_unique<LinuxListener>(std::move(listener), std::move(wake), ntohs(address.sin_port)));
}

} // namespace kestrane
