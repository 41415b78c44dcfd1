// The shared CAT port's sockets on Winsock, with a Winsock client in the test.
#include "system/loopback_sockets.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;

// A blocking Winsock TCP client connected to the given port on the loopback address. s stays
// INVALID_SOCKET when connect fails, so tests check it before use. WSAStartup is
// reference-counted, and the destructor's WSACleanup balances it whether or not the connect
// worked.
struct Client {
    SOCKET s = INVALID_SOCKET;
    explicit Client(std::uint16_t port) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            closesocket(s);
            s = INVALID_SOCKET;
        }
    }
    ~Client() {
        if (s != INVALID_SOCKET) closesocket(s);
        WSACleanup();
    }
    // Copies are deleted because a copy would close the same socket twice and call WSACleanup once
    // more than WSAStartup.
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
};

// Port 0 lets the system pick a free port. On a ListenError the text is recorded as a non-fatal
// failure and null is returned, so callers must ASSERT_TRUE on the result.
std::unique_ptr<CatListener> listen_any() {
    auto listened = listen_on_loopback(0);
    if (auto* error = std::get_if<ListenError>(&listened)) {
        ADD_FAILURE() << error->text;
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<CatListener>>(listened));
}

TEST(WinsockCatSockets, APortHeldIsRefusedToASecondListener) {
    auto first = listen_any();
    ASSERT_TRUE(first);
    ASSERT_NE(first->port(), 0);
    // Listening on a port already held must fail with port_in_use set, not as some other error.
    auto second = listen_on_loopback(first->port());
    ASSERT_TRUE(std::holds_alternative<ListenError>(second));
    EXPECT_TRUE(std::get<ListenError>(second).port_in_use) << std::get<ListenError>(second).text;
}

TEST(WinsockCatSockets, WakeEndsAWaitFromAnotherThread) {
    auto listener = listen_any();
    ASSERT_TRUE(listener);
    std::jthread waker([&] {
        std::this_thread::sleep_for(100ms);
        listener->wake();
    });
    const auto start = std::chrono::steady_clock::now();
    // Only the listener is watched here, with no connections. The wake from the jthread must end
    // the wait with ok and listener_ready false. Ending well under the 20s limit shows that the
    // wake, not the timeout, ended it.
    const CatWaitResult result = listener->wait(true, {}, 20s);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_FALSE(result.listener_ready);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(WinsockCatSockets, AcceptsReadsWritesAndSeesTheClientLeave) {
    auto listener = listen_any();
    ASSERT_TRUE(listener);
    auto client = std::make_unique<Client>(listener->port());
    ASSERT_NE(client->s, INVALID_SOCKET);
    // Waiting for listener_ready first means the accept finds the client's pending connection.
    ASSERT_TRUE(listener->wait(true, {}, 5s).listener_ready);
    AcceptResult accepted = listener->accept();
    ASSERT_TRUE(accepted.connection);
    // Nothing waiting is not a failure.
    EXPECT_FALSE(listener->accept().failed);

    char buffer[64];
    // A receive with no data yet reports WouldBlock instead of waiting.
    EXPECT_EQ(accepted.connection->receive(buffer).status, IoStatus::WouldBlock);
    ASSERT_EQ(send(client->s, "f\n", 2, 0), 2);
    CatWaitEntry entry{accepted.connection.get(), true, false};
    ASSERT_TRUE(listener->wait(false, {&entry, 1}, 5s).ok);
    EXPECT_TRUE(entry.readable);
    const IoResult got = accepted.connection->receive(buffer);
    ASSERT_EQ(got.status, IoStatus::Done);
    EXPECT_EQ(std::string(buffer, got.count), "f\n");

    EXPECT_EQ(accepted.connection->send("14074000\n").status, IoStatus::Done);
    const int n = recv(client->s, buffer, sizeof buffer, 0);
    EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), "14074000\n");

    // Destroying the client closes its socket. The entry is rebuilt because the earlier wait wrote
    // its flags into it. Winsock may report the closure as readable or hung up, and receive must
    // then say Closed.
    client.reset();
    entry = {accepted.connection.get(), true, false};
    ASSERT_TRUE(listener->wait(false, {&entry, 1}, 5s).ok);
    EXPECT_TRUE(entry.readable || entry.hung_up);
    EXPECT_EQ(accepted.connection->receive(buffer).status, IoStatus::Closed);
}

} // namespace
} // namespace kestrane
