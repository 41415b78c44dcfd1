// Bad input and load through real sockets: garbage, an endless line, a client that
// never reads, clients that connect and say nothing (a port full of them), one that floods with sets,
// a hundred short connections and eight programs polling for a minute. Nothing may crash, stall another
// client, or leave a descriptor open.
#include "cat/cat_capabilities.h"
#include "cat_harness.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <cstdlib>
#include <random>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::CatClient;

std::size_t open_descriptors() {
    std::size_t count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++count;
        closedir(dir);
    }
    return count;
}

class CatLoad : public test_support::CatOnChannel {
  protected:
    // What a digital-mode program asks every second, with the replies of known_state().
    void poll_once(CatClient& client) {
        EXPECT_EQ(client.ask("v", 1), "VFOA\n");
        EXPECT_EQ(client.ask("s VFOA", 2), "0\nVFOA\n");
        EXPECT_EQ(client.ask("f VFOA", 1), "14074000\n");
        EXPECT_EQ(client.ask("f VFOB", 1), "7074000\n");
        EXPECT_EQ(client.ask("m VFOA", 2), "PKTUSB\n1200\n");
        EXPECT_EQ(client.ask("t VFOA", 1), "0\n");
    }

    // The server closes its side once it sees the client's close: allow it the time.
    std::size_t descriptors_settled_at(std::size_t expected) {
        for (int i = 0; i < 2000 && open_descriptors() != expected; ++i) std::this_thread::sleep_for(10ms);
        return open_descriptors();
    }

    bool wait_for_clients(std::size_t count) {
        return pump->wait_for([&](AppState& a) { return a.cat.clients == count; }, 20s);
    }
};

TEST_F(CatLoad, GarbageAndEndlessLinesCloseOnlyTheirOwnConnection) {
    CatClient good(port);
    poll_once(good);

    std::mt19937 rng(20261216);
    for (int round = 0; round < 50; ++round) {
        CatClient noisy(port);
        std::string bytes(1 + rng() % 8192, '\0');
        for (char& b : bytes) b = static_cast<char>(rng());
        noisy.send_raw(bytes);
        poll_once(good);
    }

    // A 1 MiB line without its end: dropped once past 4 KiB.
    CatClient endless(port);
    endless.send_raw(std::string(1 << 20, 'f'));
    EXPECT_TRUE(endless.closed_by_server());
    // A long line that does end is refused the same way.
    CatClient long_line(port);
    long_line.send_raw("f " + std::string(kCatMaxLine, 'A') + "\n");
    EXPECT_TRUE(long_line.closed_by_server());
    // Binary bytes inside an otherwise plain line.
    CatClient binary(port);
    binary.send_raw(std::string("f\0VFOA\n", 7));
    EXPECT_TRUE(binary.closed_by_server());

    poll_once(good);
    EXPECT_TRUE(sent().empty()); // no garbage turned into a command for the radio
}

TEST_F(CatLoad, AClientThatNeverReadsIsDroppedWithoutStallingTheOthers) {
    CatClient stuck(port);
    CatClient good(port);
    // Thousands of dump_state requests whose replies it never reads.
    std::string flood;
    for (int i = 0; i < 20000; ++i) flood += "\\dump_state\n";
    std::thread writer([&] { stuck.send_raw(flood); });
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < end) poll_once(good);
    EXPECT_TRUE(stuck.closed_by_server(20s));
    writer.join();
    poll_once(good);
}

TEST_F(CatLoad, ClientsThatConnectAndSayNothingHoldUpNoOne) {
    std::vector<std::unique_ptr<CatClient>> silent;
    for (int i = 0; i < 10; ++i) silent.push_back(std::make_unique<CatClient>(port));
    ASSERT_TRUE(wait_for_clients(10));
    CatClient good(port);
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < end) poll_once(good);
    // The window still applies a set at once.
    EXPECT_EQ(good.ask("L RFPOWER 0.5", 1), "RPRT 0\n");
    EXPECT_TRUE(pump->wait_for([](AppState& a) { return a.radio.rf_power == 127; }));
    silent.clear();
    EXPECT_TRUE(wait_for_clients(1));
}

// The port filled with connections that never say anything, as a port scanner or a
// stuck program leaves it: a real client is still served at once, and the silent
// ones are closed after their idle time, however many there are.
TEST_F(CatLoad, ThirtyTwoSilentConnectionsLockNoClientOut) {
    std::vector<std::unique_ptr<CatClient>> silent;
    for (int i = 0; i < 32; ++i) silent.push_back(std::make_unique<CatClient>(port));
    ASSERT_TRUE(wait_for_clients(32));
    for (int round = 0; round < 3; ++round) {
        CatClient real(port);
        poll_once(real);
    }
    for (auto& s : silent) EXPECT_TRUE(s->closed_by_server(20s));
    CatClient after(port);
    poll_once(after);
}

// Sets as fast as the client can write them, their replies read: each client has
// one set at the window at a time, so the flood goes at the window's pace, the
// radio gets no more commands than the window applied, and the others are served.
TEST_F(CatLoad, AClientFloodingWithSetsStarvesNeitherTheOthersNorTheWindow) {
    CatClient flooder(port);
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::thread flood([&] {
        for (int i = 0; !stop; ++i) {
            std::string burst;
            for (int j = 0; j < 100; ++j) burst += (i + j) % 2 ? "L AF 0.25\n" : "L AF 0.75\n";
            if (!flooder.send_raw(burst)) return;
            const std::string replies = flooder.read_lines(100, 20s);
            answered += test_support::lines_in(replies);
            if (test_support::lines_in(replies) != 100) return;
        }
    });
    CatClient good(port);
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < end) poll_once(good);
    EXPECT_EQ(good.ask("L RFPOWER 0.5", 1), "RPRT 0\n");
    EXPECT_TRUE(pump->wait_for([](AppState& a) { return a.radio.rf_power == 127; }));
    stop = true;
    flood.join();
    EXPECT_GT(answered.load(), 100);
    // Only what was applied reached the radio's queue: one command per set at most.
    EXPECT_LE(sent().size(), static_cast<std::size_t>(answered.load()) + 50);
    RecordProperty("flood sets answered in 3 s", std::to_string(answered.load()));
}

TEST_F(CatLoad, AHundredShortConnectionsLeaveNoDescriptorOpen) {
    ASSERT_TRUE(wait_for_clients(0));
    const std::size_t before = open_descriptors();
    for (int i = 0; i < 100; ++i) {
        CatClient client(port);
        ASSERT_TRUE(client.connected());
        if (i % 2 == 0) {
            EXPECT_EQ(client.ask("\\chk_vfo", 1), "1\n");
        }
        if (i % 3 == 0) {
            EXPECT_EQ(client.ask("q", 1), "RPRT 0\n");
        }
    }
    EXPECT_TRUE(wait_for_clients(0));
    EXPECT_EQ(descriptors_settled_at(before), before);

    // More than the server takes at once, none of them saying anything: the oldest
    // make room for the newest, which are served.
    std::vector<std::unique_ptr<CatClient>> many;
    for (int i = 0; i < 40; ++i) many.push_back(std::make_unique<CatClient>(port));
    EXPECT_EQ(many.back()->ask("f VFOA", 1), "14074000\n");
    EXPECT_TRUE(many.front()->closed_by_server());
    EXPECT_TRUE(wait_for_clients(32));
    many.clear();
    EXPECT_TRUE(wait_for_clients(0));
    EXPECT_EQ(descriptors_settled_at(before), before);
}

// Eight programs each running the once-a-second poll of a digital-mode program.
TEST_F(CatLoad, EightProgramsPollingForAMinute) {
    const char* env = std::getenv("KESTRANE_CAT_SOAK_SECONDS");
    const auto duration = std::chrono::seconds(env ? std::atoi(env) : 60);
    const std::size_t before = open_descriptors();
    std::vector<std::thread> programs;
    std::atomic<int> polls{0};
    for (int p = 0; p < 8; ++p) {
        programs.emplace_back([&] {
            CatClient client(port);
            EXPECT_EQ(client.ask("\\chk_vfo", 1), "1\n");
            EXPECT_EQ(client.ask("\\dump_state", test_support::lines_in(cat::dump_state_text())).substr(0, 9),
                      "1\n3073\n0\n");
            // One poll a second, counted in polls rather than in time: a slow
            // machine takes longer, never serves fewer.
            for (long i = 0; i < static_cast<long>(duration.count()); ++i) {
                poll_once(client);
                ++polls;
                std::this_thread::sleep_for(1s);
            }
        });
    }
    for (std::thread& t : programs) t.join();
    EXPECT_EQ(polls.load(), 8 * static_cast<int>(duration.count()));
    EXPECT_TRUE(wait_for_clients(0));
    EXPECT_EQ(descriptors_settled_at(before), before);
    EXPECT_TRUE(sent().empty());
}

} // namespace
} // namespace kestrane
