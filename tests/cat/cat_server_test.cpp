// The server's rules on sockets the test plays (tests/cat/fake_sockets.h): what
// it does when the system's calls fail, and how much it holds for a client.
// They hold for every system's sockets, since the rules never see them.
#include "cat/cat_capabilities.h"
#include "cat/cat_server.h"
#include "fake_sockets.h"
#include "gui/app/cat_bridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::FakeListener;
using test_support::FakeWire;

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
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
    CatServerOptions options;
    options.accept_pause = 400ms;
    ServerOnFakes s(options);
    const auto served = s.listener->connect();
    s.listener->client_sends(*served, "\\chk_vfo\n");
    ASSERT_TRUE(eventually([&] { return output_of(*served) == "1\n"; }));

    const std::size_t attempts = s.listener->accept_attempts();
    s.listener->fail_accepts(true);
    const auto refused = s.listener->connect();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(s.listener->accept_attempts(), attempts + 1) << "accept retried within the pause";
    const auto waits = s.listener->waits();
    ASSERT_FALSE(waits.empty());
    EXPECT_FALSE(waits.back().listen);
    EXPECT_LE(waits.back().timeout, 400ms);
    // The connections already taken are served meanwhile.
    s.listener->client_sends(*served, "\\chk_vfo\n");
    EXPECT_TRUE(eventually([&] { return output_of(*served) == "1\n1\n"; }, 150ms));

    s.listener->fail_accepts(false);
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
