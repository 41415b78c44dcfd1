// The server's rules on sockets the test plays (tests/cat/fake_sockets.h): what
// it does when the system's calls fail, and how much it holds for a client.
// They hold for every system's sockets, since the rules never see them.
#include "cat/cat_capabilities.h"
#include "cat/cat_server.h"
#include "fake_sockets.h"
#include "gui/app/cat_bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::FakeListener;
using test_support::FakeWire;

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return done();
}

std::string output_of(FakeWire& wire) {
    std::lock_guard lock(wire.mutex);
    return wire.output;
}

bool closed(FakeWire& wire) {
    std::lock_guard lock(wire.mutex);
    return wire.closed_by_server;
}

bool holds_unkey(const std::vector<CatRequest>& requests) {
    return std::any_of(requests.begin(), requests.end(), [](const CatRequest& r) {
        return r.client == 0 && r.set == CatSet{catset::Ptt{false}};
    });
}

// The server's time, moved by the test only.
struct ManualClock {
    std::shared_ptr<std::atomic<std::int64_t>> ms = std::make_shared<std::atomic<std::int64_t>>(1'000'000);
    std::function<std::chrono::steady_clock::time_point()> function() const {
        return [ms = ms] {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms->load()));
        };
    }
    void advance(std::chrono::milliseconds by) { *ms += by.count(); }
    // The server's defaults on this clock.
    CatServerOptions options() const {
        CatServerOptions options;
        options.clock = function();
        return options;
    }
};

struct ServerOnFakes {
    FakeListener* listener = nullptr;
    std::unique_ptr<CatServer> server;

    explicit ServerOnFakes(CatServerOptions options = {}) {
        auto fake = std::make_unique<FakeListener>();
        listener = fake.get();
        server = CatServer::start_on(std::move(fake), std::move(options));
        RigSnapshot rig;
        rig.connected = true;
        server->publish(rig);
    }

    // Plays the window: a key by `wire`'s client, applied and answered.
    void key_from(FakeWire& wire) {
        listener->client_sends(wire, "T VFOA 1\n");
        std::vector<CatRequest> requests;
        ASSERT_TRUE(eventually([&] {
            auto got = server->take_requests();
            requests.insert(requests.end(), got.begin(), got.end());
            return !requests.empty();
        }));
        ASSERT_EQ(requests.front().set, CatSet{catset::Ptt{true}});
        RigSnapshot rig;
        rig.connected = true;
        rig.transmitting = true;
        server->complete(rig, {{requests.front().client, kCatOk}});
        ASSERT_TRUE(eventually([&] { return output_of(wire) == "RPRT 0\n"; }));
    }
};

// Out of file handles, accept fails and the listener stays ready: the loop must
// not spin on it, and takes connections again once it can.
TEST(CatServerRules, AFailedAcceptPausesNewConnectionsInsteadOfSpinning) {
    // The server's time stands still until the test moves it: the pause lasts
    // however slow the machine is.
    ManualClock clock;
    CatServerOptions options = clock.options();
    options.accept_pause = 400ms;
    ServerOnFakes s(options);
    const auto served = s.listener->connect();
    s.listener->client_sends(*served, "\\chk_vfo\n");
    ASSERT_TRUE(eventually([&] { return output_of(*served) == "1\n"; }));

    const std::size_t attempts = s.listener->accept_attempts();
    s.listener->fail_accepts(true);
    const auto refused = s.listener->connect();
    ASSERT_TRUE(eventually([&] {
        const auto waits = s.listener->waits();
        return s.listener->accept_attempts() > attempts && !waits.empty() && !waits.back().listen;
    }));
    const auto waits = s.listener->waits();
    EXPECT_LE(waits.back().timeout, 400ms);
    // The connections already taken are served meanwhile.
    s.listener->client_sends(*served, "\\chk_vfo\n");
    EXPECT_TRUE(eventually([&] { return output_of(*served) == "1\n1\n"; }));
    EXPECT_EQ(s.listener->accept_attempts(), attempts + 1) << "accept retried within the pause";

    s.listener->fail_accepts(false);
    clock.advance(400ms);
    s.listener->client_sends(*refused, "\\chk_vfo\n");
    EXPECT_TRUE(eventually([&] { return output_of(*refused) == "1\n"; }));
}

// The wait itself fails (the system's poll): the thread ends, says why, and
// leaves an unkey for the connection that had keyed the transmitter.
TEST(CatServerRules, AFailedWaitEndsTheThreadWithAnUnkeyAndItsReason) {
    ServerOnFakes s;
    const auto keyer = s.listener->connect();
    s.key_from(*keyer);
    s.listener->fail_wait("Cannot allocate memory");
    ASSERT_TRUE(eventually([&] { return s.server->failure().has_value(); }));
    EXPECT_EQ(*s.server->failure(), "Cannot allocate memory");
    EXPECT_TRUE(holds_unkey(s.server->take_requests()));
    EXPECT_TRUE(closed(*keyer));
}

// Turning the port off (or moving it) stops the server: every connection that
// keyed the transmitter leaves an unkey behind.
TEST(CatServerRules, StopLeavesAnUnkeyForEachKeyer) {
    ServerOnFakes s;
    const auto keyer = s.listener->connect();
    const auto reader = s.listener->connect();
    s.key_from(*keyer);
    s.listener->client_sends(*reader, "\\chk_vfo\n");
    ASSERT_TRUE(eventually([&] { return output_of(*reader) == "1\n"; }));
    s.server->stop();
    const auto left = s.server->take_requests();
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const CatRequest& r) { return r.client == 0; }), 1);
    EXPECT_TRUE(holds_unkey(left));
    EXPECT_TRUE(closed(*keyer));
    EXPECT_TRUE(closed(*reader));
}

// A client that pipelines requests and reads nothing is dropped as soon as what
// waits for it passes the limit, not a turn later with several times as much.
TEST(CatServerRules, UnreadOutputIsCheckedAtEveryReply) {
    ServerOnFakes s;
    const auto greedy = s.listener->connect();
    {
        std::lock_guard lock(greedy->mutex);
        greedy->accepts_output = false;
    }
    std::string pipelined;
    for (int i = 0; i < 2000; ++i) pipelined += "\\dump_state\n";
    s.listener->client_sends(*greedy, pipelined);
    ASSERT_TRUE(eventually([&] { return closed(*greedy); }));
    std::lock_guard lock(greedy->mutex);
    EXPECT_LE(greedy->largest_send, kCatMaxUnsent + cat::dump_state_text().size());
}

// The window's side of a failure: the transmitter the server's client keyed is
// unkeyed on the radio, the status line says so, and the server is not started
// again on the same port by itself.
TEST(CatServerRules, TheWindowUnkeysAndReportsAServerThatEnded) {
    AppState app;
    auto [sender, receiver] = make_channel<RadioCommand>();
    app.link.command_sender = std::move(sender);
    app.link.connected = true;
    app.cat.enabled = true;
    CatServerOptions options;
    options.port = static_cast<std::uint16_t>(app.cat.port);
    auto fake = std::make_unique<FakeListener>();
    FakeListener& listener = *fake;
    app.cat.server = CatServer::start_on(std::move(fake), options);

    auto drained = [&receiver] {
        std::vector<RadioCommand> out;
        for (auto r = receiver.try_recv(); r.status == RecvStatus::Value; r = receiver.try_recv())
            out.push_back(*r.value);
        return out;
    };
    const auto keyer = listener.connect();
    step_cat_server(app);
    listener.client_sends(*keyer, "T VFOA 1\n");
    ASSERT_TRUE(eventually([&] {
        step_cat_server(app);
        return app.radio.transmitting;
    }));
    EXPECT_EQ(drained(), std::vector<RadioCommand>{cmd::SetPtt{true}});

    listener.fail_wait("Bad file descriptor");
    ASSERT_TRUE(eventually([&] {
        step_cat_server(app);
        return !app.cat.server;
    }));
    EXPECT_EQ(drained(), std::vector<RadioCommand>{cmd::SetPtt{false}});
    EXPECT_FALSE(app.radio.transmitting);
    EXPECT_EQ(app.cat.error, "Erreur du serveur CAT : Bad file descriptor");
    EXPECT_EQ(app.status_line, app.cat.error);
    step_cat_server(app);
    EXPECT_FALSE(app.cat.server);
}

} // namespace
} // namespace kestrane

namespace kestrane {
namespace {

std::vector<RadioCommand> drained(Receiver<RadioCommand>& receiver) {
    std::vector<RadioCommand> out;
    for (auto r = receiver.try_recv(); r.status == RecvStatus::Value; r = receiver.try_recv())
        out.push_back(*r.value);
    return out;
}

// Every unkey the server decides goes to the link worker from its own thread: the
// window takes no request here, as when its thread is held.
TEST(CatServerRules, EveryUnkeyReachesTheWorkerWithoutTheWindow) {
    enum class How { Unkey, Drop, Silence };
    const struct {
        const char* name;
        How how;
    } cases[] = {{"T 0", How::Unkey}, {"closed", How::Drop}, {"silent", How::Silence}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [sender, receiver] = make_channel<RadioCommand>();
        ManualClock clock;
        CatServerOptions options = clock.options();
        options.unkey_line = std::make_shared<UnkeyLine>();
        options.unkey_line->attach(sender);
        ServerOnFakes s(options);
        const auto keyer = s.listener->connect();
        s.key_from(*keyer);
        ASSERT_TRUE(drained(receiver).empty());
        switch (c.how) {
        case How::Unkey:
            s.listener->client_sends(*keyer, "T VFOA 0\n");
            break;
        case How::Drop:
            s.listener->client_closes(*keyer);
            break;
        case How::Silence:
            clock.advance(10s);
            s.listener->wake();
            break;
        }
        std::vector<RadioCommand> sent;
        EXPECT_TRUE(eventually([&] {
            for (RadioCommand& command : drained(receiver)) sent.push_back(command);
            return !sent.empty();
        }));
        EXPECT_EQ(sent, std::vector<RadioCommand>{cmd::SetPtt{false}});
        // The window still hears of it, to show it.
        std::vector<CatRequest> requests;
        EXPECT_TRUE(eventually([&] {
            for (CatRequest& r : s.server->take_requests()) requests.push_back(r);
            return !requests.empty();
        }));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests.front().set, CatSet{catset::Ptt{false}});
    }
}

// Connections that never send a command (a port scanner, a program stuck before
// its first line, one that sends half a line) are closed after the idle time; a
// client that has spoken stays, however quiet.
TEST(CatServerRules, AConnectionThatSendsNoCommandIsClosedAfterItsIdleTime) {
    ManualClock clock;
    const CatServerOptions options = clock.options();
    ServerOnFakes s(options);
    const auto silent = s.listener->connect();
    const auto half_line = s.listener->connect();
    const auto talker = s.listener->connect();
    s.listener->client_sends(*half_line, "f VFO");
    s.listener->client_sends(*talker, "\\chk_vfo\n");
    ASSERT_TRUE(eventually([&] { return output_of(*talker) == "1\n"; }));

    clock.advance(4900ms);
    s.listener->client_sends(*talker, "\\chk_vfo\n");
    ASSERT_TRUE(eventually([&] { return output_of(*talker) == "1\n1\n"; }));
    EXPECT_FALSE(closed(*silent));
    EXPECT_FALSE(closed(*half_line));

    clock.advance(100ms);
    s.listener->wake();
    EXPECT_TRUE(eventually([&] { return closed(*silent) && closed(*half_line); }));
    clock.advance(60s);
    s.listener->client_sends(*talker, "\\chk_vfo\n");
    EXPECT_TRUE(eventually([&] { return output_of(*talker) == "1\n1\n1\n"; }));
    EXPECT_FALSE(closed(*talker));
    EXPECT_EQ(s.server->client_count(), 1u);
}

// The port full of silent connections: a new client is served at once, in place
// of the oldest idle one; never in place of one holding the transmitter or one
// that spoke within the idle time. With none idle, the newcomer is closed.
TEST(CatServerRules, AFullPortMakesRoomByClosingTheOldestIdleConnection) {
    ManualClock clock;
    const CatServerOptions options = clock.options();
    ServerOnFakes s(options);
    const auto keyer = s.listener->connect();
    s.key_from(*keyer);
    const auto talker = s.listener->connect();
    s.listener->client_sends(*talker, "\\chk_vfo\n");
    ASSERT_TRUE(eventually([&] { return output_of(*talker) == "1\n"; }));
    std::vector<std::shared_ptr<FakeWire>> silent;
    for (std::size_t i = 2; i < options.max_clients; ++i) {
        clock.advance(1ms); // each one a little younger than the last
        silent.push_back(s.listener->connect());
        ASSERT_TRUE(eventually([&] { return s.server->client_count() == i + 1; }));
    }

    for (std::size_t i = 0; i < 2; ++i) {
        const auto newcomer = s.listener->connect();
        s.listener->client_sends(*newcomer, "\\chk_vfo\n");
        EXPECT_TRUE(eventually([&] { return output_of(*newcomer) == "1\n"; }));
        EXPECT_TRUE(eventually([&] { return closed(*silent[i]); }));
        EXPECT_FALSE(closed(*silent[i + 1]));
    }
    EXPECT_FALSE(closed(*keyer));
    EXPECT_FALSE(closed(*talker));
    EXPECT_EQ(s.server->client_count(), options.max_clients);

    CatServerOptions small = clock.options();
    small.max_clients = 2;
    ServerOnFakes busy(small);
    std::vector<std::shared_ptr<FakeWire>> speakers;
    for (int i = 0; i < 2; ++i) {
        speakers.push_back(busy.listener->connect());
        busy.listener->client_sends(*speakers.back(), "\\chk_vfo\n");
        ASSERT_TRUE(eventually([&] { return output_of(*speakers.back()) == "1\n"; }));
    }
    const auto refused = busy.listener->connect();
    EXPECT_TRUE(eventually([&] { return closed(*refused); }));
    for (const auto& speaker : speakers) EXPECT_FALSE(closed(*speaker));
}

} // namespace
} // namespace kestrane
