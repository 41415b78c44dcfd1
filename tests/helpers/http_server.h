// A small HTTP server of the tests' own, on 127.0.0.1 only, on a port the system
// picks. It answers each connection in turn as its `reply` says: a body, an error
// status, a body cut short of its announced length, or nothing at all.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace kestrane::test_support {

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

    explicit HttpServer(Reply reply, std::string body = {}) : reply_(reply), body_(std::move(body)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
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
        if (listener_ >= 0) ::close(listener_);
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
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

  private:
    // Waits for `fd` to be ready, a tenth of a second at a time, until stopped.
    bool ready(int fd, short events) const {
        while (!stop_.load()) {
            pollfd p{fd, events, 0};
            const int n = ::poll(&p, 1, 100);
            if (n > 0) return true;
            if (n < 0) return false;
        }
        return false;
    }

    void send_all(int fd, const std::string& bytes) const {
        std::size_t sent = 0;
        while (sent < bytes.size() && ready(fd, POLLOUT)) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    void answer(int fd) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && ready(fd, POLLIN)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        ++requests_;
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
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            answer(fd);
            ::close(fd);
        }
    }

    Reply reply_;
    std::string body_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

} // namespace kestrane::test_support
