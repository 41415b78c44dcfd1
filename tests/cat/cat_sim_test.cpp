// The shared CAT port in front of the real link worker and the simulated radio
// on a pseudo-terminal: Debian's own rigctl as the client, and the transmitter
// safety rules, each checked where it matters, on the simulated radio's PTT.
#include "cat_harness.h"
#include "comm/civ_codec.h"
#include "gui/app/connection.h"
#include "helpers/http_server.h"
#include "helpers/sim_radio.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <set>

extern char** environ;

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::CatClient;
using test_support::SimRadio;
using test_support::TempFolder;
using test_support::WindowPump;

constexpr const char* kRigctl = "rigctl"; // Debian's, found on the PATH

struct RunResult {
    int status = -1;
    std::string output;
};

// Runs a program with its standard output on a pipe (its debug lines on standard
// error are dropped); kills it past the limit.
RunResult run(std::vector<std::string> args, std::chrono::milliseconds limit = 30s) {
    RunResult result;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        char chunk[4096];
        const ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n <= 0) break;
        result.output.append(chunk, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The first frame from `from` on that starts with `prefix` and carries a value (a set,
// not the poll of the same command).
std::optional<std::size_t> wait_for_set(const SimRadio& sim, const std::string& prefix, std::size_t from) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
        const auto frames = sim.frames();
        for (std::size_t i = from; i < frames.size(); ++i)
            if (frames[i].starts_with(prefix) && frames[i] != prefix + "FD") return i;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

class CatWithRadio : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sim.started());
        app.link.port_name = sim.device();
        ASSERT_EQ(connect(app), std::nullopt);
        // The connection sequence is written before the test begins.
        ASSERT_GE(sim.wait_for_frames(30, 10s).size(), 30u);
        test_support::enable_cat_on_free_port(app);
        pump = std::make_unique<WindowPump>(app);
        port = pump->port();
        ASSERT_NE(port, 0);
    }
    void TearDown() override {
        pump.reset();
        if (app.link.connected) disconnect_and_wait(app, 30s);
    }

    // Waits until the simulated radio's state has `key` at `value`.
    bool sim_has(const std::string& key, const std::string& value, std::chrono::milliseconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            if (sim.state()[key] == value) return true;
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    RunResult rigctl(const std::vector<std::string>& commands) {
        std::vector<std::string> args = {kRigctl, "-m", "2", "-r", "127.0.0.1:" + std::to_string(port)};
        args.insert(args.end(), commands.begin(), commands.end());
        return run(args);
    }

    TempFolder dir;
    SimRadio sim;
    AppState app;
    std::unique_ptr<WindowPump> pump;
    std::uint16_t port = 0;
};

TEST_F(CatWithRadio, DebiansRigctlReadsAndSetsThroughThePanel) {
    if (run({kRigctl, "-V"}).status != 0) GTEST_SKIP() << "rigctl (libhamlib-utils) is not installed";

    RunResult r = rigctl({"F", "VFOA", "7074000", "f", "VFOA", "F", "VFOB", "10136000", "f", "VFOB"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "7074000\n10136000\n");
    EXPECT_TRUE(sim_has("freq_a", "7074000"));
    EXPECT_TRUE(sim_has("freq_b", "10136000"));
    EXPECT_TRUE(sim_has("vfo", "0")); // VFO A is the active one again
    pump->with_app([](AppState& a) {
        EXPECT_EQ(a.radio.active().hz, 7074000u);
        EXPECT_EQ(a.radio.vfo[1].hz, 10136000u);
    });

    r = rigctl({"M", "VFOA", "PKTUSB", "3000", "m", "VFOA", "S", "VFOA", "1", "VFOB", "s", "VFOA"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "PKTUSB\n3000\n1\nVFOB\n");
    EXPECT_TRUE(sim_has("mode_a", "USB"));
    EXPECT_TRUE(sim_has("data_a", "1"));
    EXPECT_TRUE(sim_has("filter_a", "1"));
    EXPECT_TRUE(sim_has("split", "1"));
    pump->with_app([](AppState& a) {
        EXPECT_TRUE(a.radio.vfo[0].data);
        EXPECT_TRUE(a.radio.split);
    });

    // In VFO mode every per-VFO command carries its token, typed by hand as well.
    r = rigctl(
        {"L", "VFOA", "RFPOWER", "0.2", "l", "VFOA", "RFPOWER", "U", "VFOA", "NB", "1", "u", "VFOA", "NB"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "0.200000\n1\n");
    EXPECT_TRUE(sim_has("rf_power", "51"));
    EXPECT_TRUE(sim_has("nb", "1"));

    // Keyed, read back as keyed; then rigctl ends, and the connection that keyed is gone.
    // Its unkey goes ahead of what is queued: a key not yet written by then never
    // reaches the radio, one written is followed by the unkey; nothing keys after it.
    const std::size_t before_ptt = sim.frames().size();
    r = rigctl({"T", "VFOA", "1", "t", "VFOA"});
    EXPECT_EQ(r.output, "1\n");
    EXPECT_TRUE(sim.wait_for_frame("FE FE 94 E0 1C 00 00 FD", 10s, before_ptt));
    EXPECT_TRUE(sim_has("ptt", "0"));
    EXPECT_TRUE(pump->wait_for([](AppState& a) { return !a.radio.transmitting; }));
    const std::vector<std::string> after_ptt = sim.frames();
    const auto last_off = std::find(after_ptt.rbegin(), after_ptt.rend(), "FE FE 94 E0 1C 00 00 FD");
    EXPECT_EQ(std::find(after_ptt.rbegin(), last_off, "FE FE 94 E0 1C 00 01 FD"), last_off)
        << "keyed again after the unkey";
    r = rigctl({"T", "VFOA", "0", "t", "VFOA"});
    EXPECT_EQ(r.output, "0\n");
    pump->with_app([](AppState& a) { EXPECT_FALSE(a.radio.transmitting); });

    // Refused by the server, as the client checks no range itself.
    r = rigctl({"F", "VFOA", "80000000"});
    EXPECT_NE(r.output.find("Invalid parameter"), std::string::npos) << r.output;
    EXPECT_TRUE(sim_has("freq_a", "7074000"));
}

TEST_F(CatWithRadio, AClosedConnectionUnkeysWhatItKeyed) {
    {
        CatClient client(port);
        EXPECT_EQ(client.ask("T VFOA 3", 1), "RPRT 0\n");
        EXPECT_TRUE(sim_has("ptt", "1"));
    } // closed with the transmitter on, as a killed program leaves it
    EXPECT_TRUE(sim_has("ptt", "0"));
    EXPECT_TRUE(pump->wait_for([](AppState& a) { return !a.radio.transmitting; }));
}

// Unticking the port, or giving it another number, while a client holds the key:
// the transmitter is unkeyed before the server goes.
TEST_F(CatWithRadio, TurningThePortOffOrMovingItUnkeysWhatAClientKeyed) {
    for (const char* how : {"turned off", "moved"}) {
        SCOPED_TRACE(how);
        CatClient client(port);
        ASSERT_EQ(client.ask("T VFOA 1", 1), "RPRT 0\n");
        ASSERT_TRUE(sim_has("ptt", "1"));
        const std::uint16_t moved_to = test_support::HttpServer::closed_port();
        pump->with_app([&](AppState& a) {
            if (std::string_view(how) == "moved")
                a.cat.port = moved_to;
            else
                a.cat.enabled = false;
        });
        EXPECT_TRUE(sim_has("ptt", "0"));
        EXPECT_TRUE(client.closed_by_server());
        EXPECT_TRUE(pump->wait_for([](AppState& a) { return !a.radio.transmitting; }));
        // Listening again, on a free port.
        pump->with_app([](AppState& a) {
            a.cat.enabled = true;
            a.cat.port = 0;
        });
        ASSERT_TRUE(
            pump->wait_for([](AppState& a) { return a.cat.server && a.cat.server->requested_port() == 0; }));
        port = pump->port();
    }
}

// The radio's front panel changed what a client had set: the same set again
// must reach the radio. The panel's belief is stale (levels and switches until
// the next poll of them; the data flag and the VFO are never read back).
TEST_F(CatWithRadio, ASetRepeatedAfterTheFrontPanelChangedItReachesTheRadio) {
    struct Case {
        const char* set;
        const char* front_panel;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"M VFOA PKTUSB -1", "data off", "data_a", "1"},
        {"V VFOA", "vfo b", "vfo", "0"},
        {"S VFOA 0 VFOA", "split on", "split", "0"},
        {"U VFOA NB 1", "nb off", "nb", "1"},
        {"L VFOA ATT 20", "att off", "att", "1"},
        {"L VFOA RFPOWER 0.2", "level power 200", "rf_power", "51"},
    };
    CatClient client(port);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        ASSERT_EQ(client.ask(c.set, 1), "RPRT 0\n");
        ASSERT_TRUE(sim_has(c.key, c.value));
        ASSERT_TRUE(sim.command(c.front_panel));
        ASSERT_NE(sim.state()[c.key], c.value);
        EXPECT_EQ(client.ask(c.set, 1), "RPRT 0\n");
        EXPECT_TRUE(sim_has(c.key, c.value));
    }
}

// A web page on the same machine posting rigctld lines to the port, through a
// real HTTP client: the connection is closed at its request line and nothing
// of its body reaches the radio.
TEST_F(CatWithRadio, AnHttpRequestDrivesNothing) {
    const std::size_t before = sim.frames().size();
    const std::string rf_power = sim.state()["rf_power"];
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    const std::string body = "F 7100000\nL RFPOWER 1\nT 1\n";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    std::string received;
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
            static_cast<std::string*>(out)->append(data, size * n);
            return size * n;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    // Closed unanswered (or reset, the unread body with it).
    EXPECT_NE(result, CURLE_OK) << curl_easy_strerror(result);
    EXPECT_TRUE(received.empty());

    // A set from a later client reaches the radio behind anything the request drove.
    CatClient marker(port);
    ASSERT_EQ(marker.ask("L VFOA AF 0.5", 1), "RPRT 0\n");
    const auto marked = wait_for_set(sim, "FE FE 94 E0 14 01 ", before);
    ASSERT_TRUE(marked.has_value());
    const std::vector<std::string> frames = sim.frames();
    for (std::size_t i = before; i < *marked; ++i) {
        EXPECT_NE(frames[i].rfind("FE FE 94 E0 05 ", 0), 0u) << frames[i];
        EXPECT_NE(frames[i], "FE FE 94 E0 1C 00 01 FD");
        EXPECT_FALSE(frames[i].rfind("FE FE 94 E0 14 0A ", 0) == 0 && frames[i] != "FE FE 94 E0 14 0A FD")
            << frames[i];
    }
    EXPECT_EQ(sim.state()["ptt"], "0");
    EXPECT_EQ(sim.state()["freq_a"], "14074000");
    EXPECT_EQ(sim.state()["rf_power"], rf_power);
}

// The window thread held (its lock kept, as a long database wait or a large
// import holds it) just after it queued a backlog for the radio: a client's unkey
// and a client's leaving reach the radio all the same, ahead of that backlog,
// while the window still shows the transmitter keyed. The window catches up once free.
TEST_F(CatWithRadio, UnkeysReachTheRadioWhileTheWindowThreadIsHeld) {
    const std::string off = "FE FE 94 E0 1C 00 00 FD";
    const std::string last_gain = test_support::hex(civ::command_frames(cmd::SetAfGain{49}, 1).front());
    for (const std::string how : {"T 0", "closed"}) {
        SCOPED_TRACE(how);
        CatClient client(port);
        ASSERT_EQ(client.ask("T VFOA 1", 1), "RPRT 0\n");
        ASSERT_TRUE(sim_has("ptt", "1"));
        const std::size_t from = sim.frames().size();
        std::optional<std::size_t> unkeyed;
        pump->with_app([&](AppState& a) {
            for (int i = 0; i < 50; ++i) send_if_connected(a, cmd::SetAfGain{static_cast<std::uint8_t>(i)});
            const auto began = std::chrono::steady_clock::now();
            if (how == "T 0")
                client.send_raw("T VFOA 0\n");
            else
                client.close();
            unkeyed = sim.wait_for_frame(off, 10s, from);
            const auto took = std::chrono::steady_clock::now() - began;
            EXPECT_TRUE(a.radio.transmitting) << "the window was not held";
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
            RecordProperty("unkey while held, " + how + " (ms)", std::to_string(ms));
            std::printf("PTT off on the wire %lld ms after the %s, the window held\n",
                        static_cast<long long>(ms), how.c_str());
        });
        ASSERT_TRUE(unkeyed) << "the transmitter stayed keyed behind the window";
        const auto backlog_end = sim.wait_for_frame(last_gain, 10s, from);
        ASSERT_TRUE(backlog_end);
        EXPECT_LT(*unkeyed, *backlog_end) << "the unkey waited for the backlog";
        EXPECT_TRUE(pump->wait_for([](AppState& a) { return !a.radio.transmitting; }));
        if (how == "T 0") {
            EXPECT_EQ(client.read_lines(1), "RPRT 0\n");
        }
        EXPECT_TRUE(sim_has("ptt", "0"));
    }
}

TEST_F(CatWithRadio, AnyClientsUnkeyWins) {
    CatClient keyer(port);
    CatClient other(port);
    EXPECT_EQ(keyer.ask("T VFOA 1", 1), "RPRT 0\n");
    EXPECT_TRUE(sim_has("ptt", "1"));
    EXPECT_EQ(other.ask("T VFOA 0", 1), "RPRT 0\n");
    EXPECT_TRUE(sim_has("ptt", "0"));
    // A PTT poll answered just before the unkey may report "on" once more; the
    // second poll after the unkey is written once the first, "off", is answered.
    const auto unkeyed = sim.wait_for_frame("FE FE 94 E0 1C 00 00 FD", 30s);
    ASSERT_TRUE(unkeyed.has_value());
    const auto polled = sim.wait_for_frame("FE FE 94 E0 1C 00 FD", 30s, *unkeyed + 1);
    ASSERT_TRUE(polled.has_value());
    ASSERT_TRUE(sim.wait_for_frame("FE FE 94 E0 1C 00 FD", 30s, *polled + 1).has_value());
    EXPECT_TRUE(pump->wait_for([](AppState& a) { return !a.radio.transmitting; }));
    pump->settle();
    EXPECT_EQ(keyer.ask("t VFOA", 1), "0\n");
    // The keyer no longer holds the transmitter: its leaving sends nothing more.
    const std::size_t frames = sim.frames().size();
    keyer.close();
    // Once the server has seen it go, a later set marks the end of what it drove.
    ASSERT_TRUE(pump->wait_for([](AppState& a) { return a.cat.clients == 1; }, 30s));
    ASSERT_EQ(other.ask("L VFOA AF 0.5", 1), "RPRT 0\n");
    const auto marked = wait_for_set(sim, "FE FE 94 E0 14 01 ", frames);
    ASSERT_TRUE(marked.has_value());
    for (std::size_t i = frames; i < *marked; ++i)
        EXPECT_NE(sim.frames()[i], "FE FE 94 E0 1C 00 00 FD") << sim.frames()[i];
}

TEST_F(CatWithRadio, ASilentKeyerIsUnkeyedAfterTenSeconds) {
    CatClient keyer(port);
    // Taken before the key is sent: the server's ten seconds start later, however
    // long the key takes to reach it.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(keyer.ask("T VFOA 1", 1), "RPRT 0\n");
    EXPECT_TRUE(sim_has("ptt", "1"));
    // Another program polling keeps nothing alive but itself.
    CatClient poller(port);
    while (sim.state()["ptt"] == "1" && std::chrono::steady_clock::now() - start < 40s) {
        EXPECT_EQ(poller.ask("f VFOA", 1), "14074000\n");
        std::this_thread::sleep_for(500ms);
    }
    const auto keyed_for = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(sim.state()["ptt"], "0");
    EXPECT_GE(keyed_for, 9s);
    // Still connected, and told the truth.
    EXPECT_EQ(keyer.ask("t VFOA", 1), "0\n");
}

TEST_F(CatWithRadio, LinkLossUnkeysAndClientsStayConnected) {
    CatClient client(port);
    EXPECT_EQ(client.ask("T VFOA 1", 1), "RPRT 0\n");
    EXPECT_TRUE(sim_has("ptt", "1"));
    const std::size_t keyed_at = sim.frames().size();
    sim.command("silent on"); // the radio stops answering
    EXPECT_TRUE(pump->wait_for([](AppState& a) { return !a.link.connected; }, 15s));
    pump->with_app([](AppState& a) { EXPECT_FALSE(a.radio.transmitting); });
    // The worker's last frame, on its way out.
    EXPECT_TRUE(sim.wait_for_frame("FE FE 94 E0 1C 00 00 FD", 10s, keyed_at));
    pump->settle();
    EXPECT_EQ(client.ask("t VFOA", 1), "RPRT -11\n");
    EXPECT_EQ(client.ask("T VFOA 1", 1), "RPRT -11\n");
    EXPECT_EQ(client.ask("\\chk_vfo", 1), "1\n");
}

TEST_F(CatWithRadio, ReadsAddNoTrafficToTheRadio) {
    // The frames the polling rotation (21 queries, 150 ms apart) writes by itself.
    // A whole turn: from one frequency query (the rotation's first) to the next.
    const auto first = sim.wait_for_frame("FE FE 94 E0 03 FD", 30s, sim.frames().size());
    ASSERT_TRUE(first.has_value());
    const auto next = sim.wait_for_frame("FE FE 94 E0 03 FD", 30s, *first + 1);
    ASSERT_TRUE(next.has_value());
    std::vector<std::string> frames = sim.frames();
    const std::set<std::string> rotation(frames.begin() + static_cast<long>(*first),
                                         frames.begin() + static_cast<long>(*next));
    ASSERT_FALSE(rotation.empty());

    std::vector<std::unique_ptr<CatClient>> clients;
    for (int i = 0; i < 3; ++i) clients.push_back(std::make_unique<CatClient>(port));
    const std::size_t start = sim.frames().size();
    // Eleven rounds of the three clients: over thirty polls, however long they take.
    for (int round = 0; round < 11; ++round) {
        for (auto& c : clients) {
            EXPECT_EQ(c->ask("v", 1), "VFOA\n");
            EXPECT_EQ(c->ask("f VFOA", 1), "14074000\n");
            EXPECT_EQ(c->ask("m VFOA", 2), "USB\n3000\n");
            EXPECT_EQ(c->ask("l STRENGTH", 1).empty(), false);
        }
    }
    frames = sim.frames();
    for (std::size_t i = start; i < frames.size(); ++i)
        EXPECT_TRUE(rotation.count(frames[i])) << "not a polling frame: " << frames[i];
}

} // namespace
} // namespace kestrane
