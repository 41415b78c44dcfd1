#include "cat_server.h"

#include "cat_protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrane {
namespace {

using SteadyClock = std::chrono::steady_clock;

// What a client may leave unread before it counts as stuck and is dropped.
constexpr std::size_t kMaxUnsent = 256 * 1024;
// Bytes read from one client per turn of the loop, so a flood cannot starve the others.
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr int kPollTimeoutMs = 500;

struct Client {
    UniqueFd socket;
    std::string in;
    std::string out;
    SteadyClock::time_point last_heard;
    // The set sent to the window and not yet answered: its reply's header.
    std::optional<CatOutcome> pending;
    bool pending_key = false; // the pending set keys the transmitter
    bool holds_ptt = false;   // this connection keyed the transmitter and has not unkeyed it
    bool closing = false;     // "q" answered: close once the reply is out
    bool dead = false;
};

std::string bind_error(int error, std::uint16_t port) {
    if (error == EADDRINUSE) return "Port " + std::to_string(port) + " déjà utilisé";
    return "Serveur CAT : " + std::string(std::strerror(error));
}

} // namespace

std::variant<std::unique_ptr<CatServer>, std::string> CatServer::start(CatServerOptions options) {
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (listener.get() < 0) return bind_error(errno, options.port);
    const int yes = 1;
    // A restart right after a stop must not wait for the old connections' TIME_WAIT;
    // on Linux this does not let two servers share the port.
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(options.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), 64) != 0)
        return bind_error(errno, options.port);
    socklen_t length = sizeof address;
    ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length);
    UniqueFd wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (wake.get() < 0) return bind_error(errno, options.port);
    const std::uint16_t port = ntohs(address.sin_port);
    return std::unique_ptr<CatServer>(
        new CatServer(std::move(listener), std::move(wake), port, std::move(options)));
}

CatServer::CatServer(UniqueFd listen_fd, UniqueFd wake_fd, std::uint16_t port, CatServerOptions options)
    : listen_fd_(std::move(listen_fd)), wake_fd_(std::move(wake_fd)), port_(port),
      options_(std::move(options)) {
    thread_ = std::thread([this] { run(); });
}

CatServer::~CatServer() {
    stop_ = true;
    wake_thread();
    if (thread_.joinable()) thread_.join();
}

void CatServer::wake_thread() {
    const std::uint64_t one = 1;
    (void)!::write(wake_fd_.get(), &one, sizeof one);
}

void CatServer::publish(const RigSnapshot& snapshot) {
    std::lock_guard lock(mutex_);
    snapshot_ = snapshot;
}

std::vector<CatRequest> CatServer::take_requests() {
    std::lock_guard lock(mutex_);
    return std::exchange(requests_, {});
}

void CatServer::complete(const RigSnapshot& snapshot, const std::vector<CatAnswer>& answers) {
    {
        std::lock_guard lock(mutex_);
        snapshot_ = snapshot;
        answers_.insert(answers_.end(), answers.begin(), answers.end());
    }
    if (!answers.empty()) wake_thread();
}

void CatServer::run() {
    std::map<std::uint64_t, Client> clients;
    std::uint64_t next_id = 1;
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> ids;

    while (!stop_) {
        fds.clear();
        ids.clear();
        fds.push_back({wake_fd_.get(), POLLIN, 0});
        fds.push_back({listen_fd_.get(), POLLIN, 0});
        for (auto& [id, client] : clients) {
            short events = POLLRDHUP;
            // While a set is out, its client's further lines wait; the socket is not read
            // past what one line may hold.
            if (!client.pending || client.in.size() < kCatMaxLine) events |= POLLIN;
            if (!client.out.empty()) events |= POLLOUT;
            fds.push_back({client.socket.get(), events, 0});
            ids.push_back(id);
        }
        if (::poll(fds.data(), fds.size(), kPollTimeoutMs) < 0 && errno != EINTR) break;
        if (stop_) break;
        const auto now = SteadyClock::now();

        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!::read(wake_fd_.get(), &count, sizeof count);
        }

        RigSnapshot rig;
        std::vector<CatAnswer> answers;
        {
            std::lock_guard lock(mutex_);
            rig = snapshot_;
            answers.swap(answers_);
        }
        bool unkeyed = false;
        for (const CatAnswer& answer : answers) {
            auto found = clients.find(answer.client);
            if (found == clients.end() || !found->second.pending) continue;
            Client& client = found->second;
            client.out += finish_set(*client.pending, answer.code);
            if (answer.code == kCatOk && client.pending_key) client.holds_ptt = true;
            const auto* ptt = std::get_if<catset::Ptt>(&*client.pending->set);
            if (answer.code == kCatOk && ptt && !ptt->on) unkeyed = true;
            client.pending.reset();
            client.pending_key = false;
        }
        // Any unkey wins: no connection is left holding a key it did not lift itself.
        if (unkeyed)
            for (auto& [id, client] : clients) client.holds_ptt = false;

        if (fds[1].revents & POLLIN) {
            for (;;) {
                UniqueFd socket(::accept4(listen_fd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
                if (socket.get() < 0) break;
                if (clients.size() >= options_.max_clients) continue; // closed at once
                Client& client = clients[next_id++];
                client.socket = std::move(socket);
                client.last_heard = now;
            }
        }

        for (std::size_t i = 0; i < ids.size(); ++i) {
            Client& client = clients[ids[i]];
            const short revents = fds[i + 2].revents;
            if (revents & (POLLERR | POLLNVAL)) client.dead = true;
            if (!client.dead && (revents & (POLLIN | POLLRDHUP | POLLHUP))) {
                char buffer[kReadChunk];
                const ssize_t n = ::recv(client.socket.get(), buffer, sizeof buffer, 0);
                if (n > 0) {
                    client.in.append(buffer, static_cast<std::size_t>(n));
                    client.last_heard = now;
                } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    client.dead = true;
                }
            }
        }

        std::vector<CatRequest> requests;
        for (auto& [id, client] : clients) {
            while (!client.dead && !client.closing && !client.pending) {
                const std::size_t newline = client.in.find('\n');
                if (newline == std::string::npos) {
                    if (client.in.size() > kCatMaxLine) client.dead = true;
                    break;
                }
                const std::string_view line(client.in.data(), newline);
                std::string_view text = line;
                if (text.ends_with('\r')) text.remove_suffix(1);
                if (line.size() > kCatMaxLine || !is_protocol_text(text)) {
                    client.dead = true;
                    break;
                }
                CatOutcome outcome = respond(line, rig);
                client.in.erase(0, newline + 1);
                if (outcome.set) {
                    const auto* ptt = std::get_if<catset::Ptt>(&*outcome.set);
                    // Any unkey frees this connection of its key, whatever becomes of it.
                    if (ptt && !ptt->on) client.holds_ptt = false;
                    client.pending_key = ptt && ptt->on;
                    requests.push_back({id, *outcome.set});
                    client.pending = std::move(outcome);
                    break;
                }
                client.out += outcome.reply;
                client.closing = outcome.close;
            }
            if (client.holds_ptt && now - client.last_heard >= options_.ptt_silence) {
                // A program killed while transmitting sends no unkey.
                client.holds_ptt = false;
                requests.push_back({0, catset::Ptt{false}});
            }
        }

        for (auto& [id, client] : clients) {
            while (!client.dead && !client.out.empty()) {
                const ssize_t n =
                    ::send(client.socket.get(), client.out.data(), client.out.size(), MSG_NOSIGNAL);
                if (n > 0) {
                    client.out.erase(0, static_cast<std::size_t>(n));
                } else {
                    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                        client.dead = true;
                    break;
                }
            }
            if (client.out.size() > kMaxUnsent) client.dead = true;
            if (client.closing && client.out.empty()) client.dead = true;
        }

        for (auto it = clients.begin(); it != clients.end();) {
            if (!it->second.dead) {
                ++it;
                continue;
            }
            // Keyed by this connection and never unkeyed: it must not stay on air.
            if (it->second.holds_ptt || it->second.pending_key) requests.push_back({0, catset::Ptt{false}});
            it = clients.erase(it);
        }
        // The communication window shows how many programs are connected.
        const bool count_changed = clients_.exchange(clients.size()) != clients.size();

        if (!requests.empty() || count_changed) {
            {
                std::lock_guard lock(mutex_);
                requests_.insert(requests_.end(), requests.begin(), requests.end());
            }
            if (options_.wake_window) options_.wake_window->request_redraw();
        }
    }
}

} // namespace kestrane
