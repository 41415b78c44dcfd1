// A small HTTP server of the tests' own, on 127.0.0.1 only, on a port the system
// picks. It answers each connection in turn as its `reply` says: a body, an error
// status, a body cut short of its announced length, or nothing at all; the first
// `redirects` requests are sent elsewhere on it first.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace kestrane::test_support {

// The few socket calls that differ between POSIX and Winsock.
namespace http_socket {
#ifdef _WIN32
using Handle = SOCKET;
inline const Handle kNone = INVALID_SOCKET;
struct Startup {
    Startup() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Startup() { WSACleanup(); }
};
inline Handle open_tcp() { return ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP); }
inline void close(Handle fd) { ::closesocket(fd); }
inline int poll(pollfd* fds, int count, int ms) { return ::WSAPoll(fds, static_cast<ULONG>(count), ms); }
inline Handle accept(Handle listener) { return ::accept(listener, nullptr, nullptr); }
inline long send(Handle fd, const char* data, std::size_t size) {
    return ::send(fd, data, static_cast<int>(size), 0);
}
#else
using Handle = int;
inline constexpr Handle kNone = -1;
struct Startup {};
inline Handle open_tcp() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
inline void close(Handle fd) { ::close(fd); }
inline int poll(pollfd* fds, int count, int ms) { return ::poll(fds, static_cast<nfds_t>(count), ms); }
inline Handle accept(Handle listener) { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }
inline long send(Handle fd, const char* data, std::size_t size) { return ::send(fd, data, size, MSG_NOSIGNAL); }
#endif
} // namespace http_socket

class HttpServer {
  public:
    enum class Reply {
        Body,         // 200 with Content-Length
        BodyNoLength, // 200, the length told only by closing
        NotFound,     // 404 with a short page
        Silent,       // accepts, reads the request, never answers
        CutShort,     // announces the body's length, sends half of it, closes
        Stall,        // announces the body's length, sends half of it, then nothing
    };

    explicit HttpServer(Reply reply, std::string body = {}, int redirects = 0)
        : reply_(reply), body_(std::move(body)), redirects_(redirects) {
        listener_ = http_socket::open_tcp();
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~HttpServer() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        if (listener_ != http_socket::kNone) http_socket::close(listener_);
    }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path = "/dx/sked-a26.csv") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int requests() const { return requests_.load(); }

    // A port on 127.0.0.1 where nothing listens: bound, then closed again.
    static std::uint16_t closed_port() {
        [[maybe_unused]] const http_socket::Startup winsock;
        const http_socket::Handle fd = http_socket::open_tcp();
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        http_socket::close(fd);
        return ntohs(address.sin_port);
    }

  private:
    // Waits for `fd` to be ready, a tenth of a second at a time, until stopped.
    bool ready(http_socket::Handle fd, short events) const {
        while (!stop_.load()) {
            pollfd p{fd, events, 0};
            const int n = http_socket::poll(&p, 1, 100);
            if (n > 0) return true;
            if (n < 0) return false;
        }
        return false;
    }

    void send_all(http_socket::Handle fd, const std::string& bytes) const {
        std::size_t sent = 0;
        while (sent < bytes.size() && ready(fd, POLLOUT)) {
            const long n = http_socket::send(fd, bytes.data() + sent, bytes.size() - sent);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    void answer(http_socket::Handle fd) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && ready(fd, POLLIN)) {
            const long n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const int number = ++requests_;
        if (number <= redirects_) {
            // Each form a Location can take in turn: a whole address, a path, a name beside the last.
            const std::string name = "hop" + std::to_string(number) + ".csv";
            const std::string location = number % 3 == 1   ? url("/dx/" + name)
                                         : number % 3 == 2 ? "/dx/" + name
                                                           : name;
            send_all(fd, "HTTP/1.1 302 Found\r\nLocation: " + location +
                             "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        const std::string length = "Content-Length: " + std::to_string(body_.size()) + "\r\n";
        switch (reply_) {
        case Reply::Body:
            send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\n" + length +
                             "Connection: close\r\n\r\n" + body_);
            break;
        case Reply::BodyNoLength:
            send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nConnection: close\r\n\r\n" + body_);
            break;
        case Reply::NotFound:
            send_all(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot Found");
            break;
        case Reply::Silent:
            while (ready(fd, POLLIN)) {
                if (::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
            }
            break;
        case Reply::CutShort:
        case Reply::Stall:
            send_all(fd, "HTTP/1.1 200 OK\r\n" + length + "Connection: close\r\n\r\n" +
                             body_.substr(0, body_.size() / 2));
            if (reply_ == Reply::Stall)
                while (ready(fd, POLLIN) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
                }
            break;
        }
    }

    void serve() {
        while (ready(listener_, POLLIN)) {
            const http_socket::Handle fd = http_socket::accept(listener_);
            if (fd == http_socket::kNone) continue;
            answer(fd);
            http_socket::close(fd);
        }
    }

    http_socket::Startup winsock_; // first in, last out
    Reply reply_;
    std::string body_;
    int redirects_;
    http_socket::Handle listener_ = http_socket::kNone;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

} // namespace kestrane::test_support
