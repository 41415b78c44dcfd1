#include "cat_server.h"

#include "cat_protocol.h"

#include <algorithm>
#include <map>
#include <utility>

namespace kestrane {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Bytes read from one client per turn of the loop, so a flood cannot starve the others.
constexpr std::size_t kClientReadChunk = 16 * 1024;
// The longest a turn waits: silent keyers are looked at this often.
constexpr auto kWaitLimit = std::chrono::milliseconds(500);

bool is_unkey(const CatSet& set) {
    const auto* ptt = std::get_if<catset::Ptt>(&set);
    return ptt && !ptt->on;
}

bool is_key(const CatSet& set) {
    const auto* ptt = std::get_if<catset::Ptt>(&set);
    return ptt && ptt->on;
}

struct Client {
    std::unique_ptr<CatConnection> connection;
    std::string in;
    std::string out;
    SteadyClock::time_point last_heard;
    // When it came, then when it last sent a command line.
    SteadyClock::time_point last_command;
    bool commanded = false; // it sent a command line since it came
    // The set sent to the window and not yet answered.
    std::optional<CatPendingSet> pending;
    bool holds_ptt = false; // this connection keyed the transmitter and has not unkeyed it
    bool spoken = false;    // it sent a command of the protocol: a client, not a web page
    bool closing = false;   // "q" answered: close once the reply is out
    bool dead = false;

    bool keyed() const { return holds_ptt || (pending && is_key(pending->value)); }

    // Whether it may be closed to make room: it never sent a command, or none for a
    // while, and holds neither the transmitter nor a set at the window.
    bool idle(SteadyClock::time_point now, SteadyClock::duration limit) const {
        return !keyed() && !pending && (!commanded || now - last_command >= limit);
    }

    // Queues a reply; a client that leaves too much unread is dropped at once.
    void queue(std::string_view reply) {
        out += reply;
        if (out.size() > kCatMaxUnsent) dead = true;
    }
};

// The connections and what one turn of the loop does to them, step by step.
class Session {
  public:
    Session(CatListener& listener, const CatServerOptions& options)
        : listener_(listener), options_(options) {}

    std::size_t size() const { return clients_.size(); }

    // The wait's list: a client with a set out is not read past what one line may hold.
    std::vector<CatWaitEntry>& wait_entries() {
        entries_.clear();
        ids_.clear();
        for (auto& [id, client] : clients_) {
            CatWaitEntry entry;
            entry.connection = client.connection.get();
            entry.want_read = !client.pending || client.in.size() < kCatMaxLine;
            entry.want_write = !client.out.empty();
            entries_.push_back(entry);
            ids_.push_back(id);
        }
        return entries_;
    }

    // Whether new connections are taken now: not for a while after an accept failed.
    bool accepting(SteadyClock::time_point now) const { return now >= accept_resumes_; }
    std::chrono::milliseconds wait_limit(SteadyClock::time_point now) const {
        if (now >= accept_resumes_) return kWaitLimit;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(accept_resumes_ - now);
        return std::min<std::chrono::milliseconds>(kWaitLimit, left);
    }

    // The window's outcomes: each set's reply. Any unkey wins: no connection is
    // left holding a key it did not lift itself.
    void take_answers(const std::vector<CatAnswer>& answers) {
        bool unkeyed = false;
        for (const CatAnswer& answer : answers) {
            auto found = clients_.find(answer.client);
            if (found == clients_.end() || !found->second.pending) continue;
            Client& client = found->second;
            const CatPendingSet set = std::move(*client.pending);
            client.pending.reset();
            client.queue(set.reply(answer.code));
            if (answer.code == kCatOk && is_key(set.value)) client.holds_ptt = true;
            if (answer.code == kCatOk && is_unkey(set.value)) unkeyed = true;
        }
        if (unkeyed)
            for (auto& [id, client] : clients_) client.holds_ptt = false;
    }

    // Takes every waiting connection. Past the limit, the oldest idle one makes room;
    // with none idle, the new one is closed at once. When accepting fails (out of
    // file handles), the listener stays ready: new ones wait a while instead of the
    // loop spinning on it.
    void accept_new(SteadyClock::time_point now) {
        for (;;) {
            AcceptResult accepted = listener_.accept();
            if (accepted.failed) {
                accept_resumes_ = now + options_.accept_pause;
                return;
            }
            if (!accepted.connection) return;
            if (clients_.size() >= options_.max_clients && !make_room(now)) continue;
            Client& client = clients_[next_id_++];
            client.connection = std::move(accepted.connection);
            client.last_heard = client.last_command = now;
        }
    }

    void read_ready(SteadyClock::time_point now) {
        for (std::size_t i = 0; i < ids_.size(); ++i) {
            const auto found = clients_.find(ids_[i]);
            if (found == clients_.end()) continue; // closed to make room
            Client& client = found->second;
            const CatWaitEntry& entry = entries_[i];
            if (entry.failed) client.dead = true;
            if (client.dead || !(entry.readable || entry.hung_up)) continue;
            char buffer[kClientReadChunk];
            const IoResult got = client.connection->receive(buffer);
            if (got.status == IoStatus::Done) {
                client.in.append(buffer, got.count);
                client.last_heard = now;
            } else if (got.status != IoStatus::WouldBlock) {
                client.dead = true;
            }
        }
    }

    // Each client's complete lines, in order, until one holds a set: its further
    // lines wait for that set's outcome.
    void answer_lines(const RigSnapshot& rig, SteadyClock::time_point now,
                      std::vector<CatRequest>& requests) {
        for (auto& [id, client] : clients_) {
            while (!client.dead && !client.closing && !client.pending) {
                const std::size_t newline = client.in.find('\n');
                if (newline == std::string::npos) {
                    if (client.in.size() > kCatMaxLine) client.dead = true;
                    break;
                }
                if (newline > kCatMaxLine) {
                    client.dead = true;
                    break;
                }
                CatOutcome outcome = respond(std::string_view(client.in.data(), newline), rig, client.spoken);
                client.in.erase(0, newline + 1);
                client.commanded = true;
                client.last_command = now;
                if (outcome.foreign) {
                    // A web page's request, or no client of this protocol: none of it is applied.
                    client.in.clear();
                    client.dead = true;
                    break;
                }
                client.spoken |= outcome.known_command;
                if (outcome.set) {
                    // Any unkey frees this connection of its key, whatever becomes of it,
                    // and reaches the radio whatever the window thread is doing.
                    if (is_unkey(outcome.set->value)) {
                        client.holds_ptt = false;
                        unkey_now();
                    }
                    std::optional<std::uint64_t> unkeys;
                    if (options_.unkey_line && is_key(outcome.set->value))
                        unkeys = options_.unkey_line->unkeys();
                    requests.push_back({id, outcome.set->value, unkeys});
                    client.pending = std::move(outcome.set);
                    break;
                }
                client.queue(outcome.reply);
                client.closing = outcome.close;
            }
        }
    }

    // A program killed while transmitting sends no unkey.
    void unkey_silent(SteadyClock::time_point now, std::vector<CatRequest>& requests) {
        for (auto& [id, client] : clients_) {
            if (client.holds_ptt && now - client.last_heard >= options_.ptt_silence) {
                client.holds_ptt = false;
                unkey(requests);
            }
        }
    }

    // A connection that says nothing holds a place another program may need.
    void close_idle(SteadyClock::time_point now) {
        for (auto& [id, client] : clients_)
            if (!client.commanded && now - client.last_command >= options_.idle_limit) client.dead = true;
    }

    void write_out() {
        for (auto& [id, client] : clients_) {
            while (!client.dead && !client.out.empty()) {
                const IoResult sent = client.connection->send(client.out);
                if (sent.status == IoStatus::Done && sent.count > 0) {
                    client.out.erase(0, sent.count);
                } else {
                    if (sent.status == IoStatus::Failed) client.dead = true;
                    break;
                }
            }
            if (client.closing && client.out.empty()) client.dead = true;
        }
    }

    // Closes the dead; one keyed by its connection and never unkeyed must not stay on air.
    void drop_dead(std::vector<CatRequest>& requests) {
        for (auto it = clients_.begin(); it != clients_.end();) {
            if (!it->second.dead) {
                ++it;
                continue;
            }
            if (it->second.keyed()) unkey(requests);
            it = clients_.erase(it);
        }
    }

    // On the way out, however the thread ends.
    void close_all(std::vector<CatRequest>& requests) {
        for (auto& [id, client] : clients_) client.dead = true;
        drop_dead(requests);
    }

  private:
    void unkey_now() {
        if (options_.unkey_line) options_.unkey_line->unkey();
    }
    // Straight to the radio, and to the window for what it shows.
    void unkey(std::vector<CatRequest>& requests) {
        unkey_now();
        requests.push_back({0, catset::Ptt{false}});
    }

    // Closes the idle connection that sent a command least recently (one that never
    // sent any counts from when it came); false when none is idle.
    bool make_room(SteadyClock::time_point now) {
        auto oldest = clients_.end();
        for (auto it = clients_.begin(); it != clients_.end(); ++it)
            if (it->second.idle(now, options_.idle_limit) &&
                (oldest == clients_.end() || it->second.last_command < oldest->second.last_command))
                oldest = it;
        if (oldest == clients_.end()) return false;
        clients_.erase(oldest);
        return true;
    }

    CatListener& listener_;
    const CatServerOptions& options_;
    std::map<std::uint64_t, Client> clients_;
    std::uint64_t next_id_ = 1;
    std::vector<CatWaitEntry> entries_;
    std::vector<std::uint64_t> ids_;
    SteadyClock::time_point accept_resumes_{};
};

std::string listen_error_text(const ListenError& error, std::uint16_t port) {
    if (error.port_in_use) return "Port " + std::to_string(port) + " déjà utilisé";
    return "Serveur CAT : " + error.text;
}

} // namespace

std::variant<std::unique_ptr<CatServer>, std::string> CatServer::start(CatServerOptions options) {
    auto listened = listen_on_loopback(options.port);
    if (auto* error = std::get_if<ListenError>(&listened)) return listen_error_text(*error, options.port);
    return start_on(std::move(std::get<std::unique_ptr<CatListener>>(listened)), std::move(options));
}

std::unique_ptr<CatServer> CatServer::start_on(std::unique_ptr<CatListener> listener,
                                               CatServerOptions options) {
    return std::unique_ptr<CatServer>(new CatServer(std::move(listener), std::move(options)));
}

CatServer::CatServer(std::unique_ptr<CatListener> listener, CatServerOptions options)
    : listener_(std::move(listener)), port_(listener_->port()), options_(std::move(options)) {
    thread_ = std::thread([this] { run(); });
}

CatServer::~CatServer() {
    stop();
}

void CatServer::stop() {
    stop_ = true;
    listener_->wake();
    if (thread_.joinable()) thread_.join();
}

std::optional<std::string> CatServer::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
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
    if (!answers.empty()) listener_->wake();
}

void CatServer::hand_over(std::vector<CatRequest>& requests, bool count_changed) {
    if (requests.empty() && !count_changed) return;
    {
        std::lock_guard lock(mutex_);
        requests_.insert(requests_.end(), requests.begin(), requests.end());
    }
    requests.clear();
    if (options_.wake_window) options_.wake_window->request_redraw();
}

void CatServer::run() {
    Session session(*listener_, options_);
    std::vector<CatRequest> requests;
    std::optional<std::string> failure;

    const auto clock = [this] { return options_.clock ? options_.clock() : SteadyClock::now(); };
    while (!stop_) {
        const auto before = clock();
        const CatWaitResult waited =
            listener_->wait(session.accepting(before), session.wait_entries(), session.wait_limit(before));
        if (!waited.ok) {
            failure = waited.error;
            break;
        }
        if (stop_) break;
        const auto now = clock();

        RigSnapshot rig;
        std::vector<CatAnswer> answers;
        {
            std::lock_guard lock(mutex_);
            rig = snapshot_;
            answers.swap(answers_);
        }
        session.take_answers(answers);
        if (waited.listener_ready && session.accepting(now)) session.accept_new(now);
        session.read_ready(now);
        session.answer_lines(rig, now, requests);
        session.unkey_silent(now, requests);
        session.close_idle(now);
        session.write_out();
        session.drop_dead(requests);
        // The communication window shows how many programs are connected.
        const bool count_changed = clients_.exchange(session.size()) != session.size();
        hand_over(requests, count_changed);
    }

    // However the thread ends, no connection it served stays keyed.
    session.close_all(requests);
    clients_ = 0;
    {
        std::lock_guard lock(mutex_);
        failure_ = failure;
    }
    hand_over(requests, true);
}

} // namespace kestrane
