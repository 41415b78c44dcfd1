// The same client session against Debian's rigctld with Hamlib's own IC-7300
// backend on one simulated radio, and against the panel's CAT port on another:
// what a digital-mode program reads must not depend on which of the two it asks.
#include "cat_harness.h"
#include "gui/app/connection.h"
#include "helpers/http_server.h"
#include "helpers/sim_radio.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::CatClient;
using test_support::SimRadio;
using test_support::TempFolder;
using test_support::WindowPump;

// Debian's rigctld on the simulated radio's terminal, listening on 127.0.0.1 only,
// in VFO mode as the panel's port always is; ended by its pid.
class Rigctld {
  public:
    Rigctld(const std::string& pty, std::uint16_t port, const std::filesystem::path& log) {
        std::vector<std::string> args = {"rigctld", "-m", "3073", "-r", pty, "-s", "115200", "-T",
                                         "127.0.0.1", "-t", std::to_string(port), "--vfo",
                                         // Every read asks the radio, as the panel's reads see its polls;
                                         // a loaded machine's slow answer is not an error.
                                         "-C", "cache_timeout=0,timeout=5000"};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Rigctld() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 300; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(10ms);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Rigctld(const Rigctld&) = delete;
    Rigctld& operator=(const Rigctld&) = delete;

    bool started() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
};

bool rigctld_installed() {
    return std::system("rigctld -V > /dev/null 2>&1") == 0;
}

// A set and the read that follows it (either may be absent), the number of lines
// the read's reply has, and how many of them are compared (all when 0).
struct Exchange {
    const char* set;
    const char* read;
    int lines;
    int compared = 0;
};

// What WSJT-X and its kind send, in VFO mode, each set read back at once. Left out:
// - `v`: the backend cannot read the radio's VFO (rigctld answers RPRT -11); the
//   panel knows it and answers.
// - `\dump_state`: each describes its own capabilities (the panel announces only the
//   levels it holds).
// - passbands other than the radio's three filter widths: Hamlib rewrites FIL1 to the
//   asked width, the panel picks the nearest of the three filters.
// - FM's passband: the radio reports no width in FM (FA to 1A 03); Hamlib then gives
//   a figure of its own, and stops asking the width for the rest of its session, so
//   FM comes last and passbands after it are not compared.
// Data SSB is set with its own filters' widths (1.2 kHz, 500 Hz, 250 Hz): a width
// of the voice filters is one of the first kind above.
const Exchange kSession[] = {
    {nullptr, "\\chk_vfo", 1},
    {"F VFOA 14074000", "f VFOA", 1},
    {"F VFOB 7074000", "f VFOB", 1},
    {"F VFOA 14074055.000000", "f VFOA", 1},
    {"M VFOA PKTUSB 1200", "m VFOA", 2},
    {"M VFOA PKTUSB -1", "m VFOA", 2},
    {"M VFOA PKTUSB 500", "m VFOA", 2},
    {"M VFOA PKTLSB 250", "m VFOA", 2},
    {"M VFOA USB 3000", "m VFOA", 2},
    {"M VFOA USB 2400", "m VFOA", 2},
    {"M VFOA USB 1800", "m VFOA", 2},
    {"M VFOA LSB 1800", "m VFOA", 2},
    {"M VFOA CW 1200", "m VFOA", 2},
    {"M VFOA CW 500", "m VFOA", 2},
    {"M VFOA CW 250", "m VFOA", 2},
    {"M VFOA AM 9000", "m VFOA", 2},
    {"M VFOA AM 6000", "m VFOA", 2},
    {"M VFOA FM 15000", "m VFOA", 2, 1},
    {"M VFOA PKTUSB -1", "m VFOA", 2, 1},
    {"S VFOA 1 VFOB", "s VFOA", 2},
    {nullptr, "f VFOB", 1},
    {"S VFOA 0 VFOA", "s VFOA", 2},
    {nullptr, "t VFOA", 1},
    {"T VFOA 1", "t VFOA", 1},
    {"T VFOA 0", "t VFOA", 1},
    {"L VFOA RFPOWER 0.2", "l VFOA RFPOWER", 1},
    // Between two of the radio's 256 steps, and a value read back and written again.
    {"L VFOA RFPOWER 0.5", "l VFOA RFPOWER", 1},
    {"L VFOA AF 0.3", "l VFOA AF", 1},
    {"L VFOA MICGAIN 0.498039", "l VFOA MICGAIN", 1},
    {"L VFOA COMP 0.9", "l VFOA COMP", 1},
    {"L VFOA NR 0.501961", "l VFOA NR", 1},
    {"L VFOA AF 0.8", "l VFOA AF", 1},
    {"L VFOA RF 1", "l VFOA RF", 1},
    {"L VFOA SQL 0", "l VFOA SQL", 1},
    {"L VFOA MICGAIN 0.4", "l VFOA MICGAIN", 1},
    {"L VFOA COMP 0.6", "l VFOA COMP", 1},
    {"L VFOA NR 0.2", "l VFOA NR", 1},
    {"L VFOA PREAMP 2", "l VFOA PREAMP", 1},
    {"L VFOA PREAMP 0", "l VFOA PREAMP", 1},
    {"L VFOA ATT 20", "l VFOA ATT", 1},
    {"L VFOA ATT 0", "l VFOA ATT", 1},
    {"L VFOA AGC 2", "l VFOA AGC", 1},
    {"L VFOA AGC 3", "l VFOA AGC", 1},
    {"U VFOA NB 1", "u VFOA NB", 1},
    {"U VFOA NR 1", "u VFOA NR", 1},
    {"U VFOA TUNER 1", "u VFOA TUNER", 1},
    {"U VFOA NB 0", "u VFOA NB", 1},
};

class PeerParity : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!rigctld_installed()) GTEST_SKIP() << "rigctld (libhamlib-utils) is not installed";
        ASSERT_TRUE(theirs.started());
        ASSERT_TRUE(ours.started());

        // rigctld cannot be told to pick a port itself: one bound and closed again.
        rigctld_port = test_support::HttpServer::closed_port();
        ASSERT_NE(rigctld_port, 0);
        rigctld = std::make_unique<Rigctld>(theirs.device(), rigctld_port, dir.path() / "rigctld.log");
        ASSERT_TRUE(rigctld->started());

        app.link.port_name = ours.device();
        ASSERT_EQ(connect(app), std::nullopt);
        ASSERT_GE(ours.wait_for_frames(30, 20s).size(), 30u);
        test_support::enable_cat_on_free_port(app);
        pump = std::make_unique<WindowPump>(app);
        const std::uint16_t port = pump->port();
        ASSERT_NE(port, 0);
        panel = std::make_unique<CatClient>(port);
        ASSERT_TRUE(panel->connected());

        // rigctld listens once it has opened the radio.
        for (int i = 0; i < 300 && !(hamlib && hamlib->connected()); ++i) {
            if (i > 0) std::this_thread::sleep_for(100ms);
            hamlib = std::make_unique<CatClient>(rigctld_port);
        }
        ASSERT_TRUE(hamlib->connected()) << "rigctld did not listen";
    }
    void TearDown() override {
        panel.reset();
        hamlib.reset();
        pump.reset();
        if (app.link.connected) disconnect_and_wait(app, 2s);
        rigctld.reset();
    }

    // The panel answers from its polls of the radio: a read may trail the radio by a
    // poll, so it is asked again (bounded) until it agrees or the time is up.
    std::string panel_agrees(const Exchange& e, const std::string& expected) {
        std::string got = panel->ask(e.read, e.lines);
        for (int i = 0; i < 120 && compared(got, e) != compared(expected, e); ++i) {
            std::this_thread::sleep_for(250ms);
            got = panel->ask(e.read, e.lines);
        }
        return got;
    }

    // The reply's first `compared` lines.
    static std::string compared(const std::string& reply, const Exchange& e) {
        if (e.compared == 0) return reply;
        std::size_t end = 0;
        for (int i = 0; i < e.compared && end != std::string::npos; ++i) {
            end = reply.find('\n', end);
            if (end != std::string::npos) ++end;
        }
        return reply.substr(0, end);
    }

    TempFolder dir;
    SimRadio theirs;
    SimRadio ours;
    std::uint16_t rigctld_port = 0;
    std::unique_ptr<Rigctld> rigctld;
    AppState app;
    std::unique_ptr<WindowPump> pump;
    std::unique_ptr<CatClient> panel;
    std::unique_ptr<CatClient> hamlib;
};

TEST_F(PeerParity, ADigitalModeSessionReadsTheSameFromBoth) {
    for (const Exchange& e : kSession) {
        SCOPED_TRACE(std::string(e.set ? e.set : "") + " / " + e.read);
        if (e.set) {
            EXPECT_EQ(hamlib->ask(e.set, 1, 20s), "RPRT 0\n") << "rigctld";
            EXPECT_EQ(panel->ask(e.set, 1), "RPRT 0\n") << "panel";
        }
        const std::string reference = hamlib->ask(e.read, e.lines, 20s);
        ASSERT_EQ(test_support::lines_in(reference), e.lines) << "rigctld: " << reference;
        ASSERT_EQ(reference.find("RPRT -"), std::string::npos) << "rigctld: " << reference;
        EXPECT_EQ(compared(panel_agrees(e, reference), e), compared(reference, e));
    }
}

// The meters wander on each radio of their own accord, so two readings agree only
// within the simulated radio's spread: keyed in a data mode into the tuner, SWR
// reads 8..20, ALC 0..10 and Po 97..100 % of its full scale. A meter on another
// scale (a raw reading, a fraction for watts) lands well outside. STRENGTH while
// keyed is the radio's empty S-meter on both.
TEST_F(PeerParity, MetersReadOnTheSameScale) {
    for (const char* line : {"M VFOA PKTUSB 3000", "U VFOA TUNER 1", "L VFOA RFPOWER 1", "L VFOA RF 0",
                             "L VFOA PREAMP 0", "L VFOA ATT 20"}) {
        SCOPED_TRACE(line);
        ASSERT_EQ(hamlib->ask(line, 1, 20s), "RPRT 0\n");
        ASSERT_EQ(panel->ask(line, 1), "RPRT 0\n");
    }
    // Receiving with the RF gain down and the attenuator in, nothing moves the S-meter.
    auto value = [](const std::string& reply) { return std::strtod(reply.c_str(), nullptr); };
    EXPECT_EQ(hamlib->ask("l VFOA STRENGTH", 1, 20s), "-54\n");
    EXPECT_TRUE(pump->wait_for([](AppState& a) { return a.radio.meter_s == 0; }, 20s));
    pump->settle();
    EXPECT_EQ(panel->ask("l VFOA STRENGTH", 1), "-54\n");

    ASSERT_EQ(hamlib->ask("T VFOA 1", 1, 20s), "RPRT 0\n");
    ASSERT_EQ(panel->ask("T VFOA 1", 1), "RPRT 0\n");
    EXPECT_TRUE(
        pump->wait_for([](AppState& a) { return a.radio.meter_po > 0 && a.radio.meter_swr > 0; }, 20s));
    EXPECT_EQ(hamlib->ask("l VFOA STRENGTH", 1, 20s), "-54\n");
    EXPECT_EQ(panel->ask("l VFOA STRENGTH", 1), "-54\n");
    struct Meter {
        const char* line;
        double spread;
    };
    const Meter meters[] = {
        {"l VFOA SWR", 0.15},           {"l VFOA ALC", 0.1},
        {"l VFOA RFPOWER_METER", 0.05}, {"l VFOA RFPOWER_METER_WATTS", 5.0},
        {"l VFOA COMP_METER", 0.0}, // no compression in a data mode
    };
    for (int round = 0; round < 3; ++round)
        for (const Meter& m : meters) {
            SCOPED_TRACE(m.line);
            const std::string theirs_reads = hamlib->ask(m.line, 1, 20s);
            const std::string ours_reads = panel->ask(m.line, 1);
            ASSERT_EQ(test_support::lines_in(theirs_reads), 1) << theirs_reads;
            ASSERT_EQ(test_support::lines_in(ours_reads), 1) << ours_reads;
            EXPECT_LE(std::fabs(value(theirs_reads) - value(ours_reads)), m.spread + 1e-6)
                << "rigctld " << theirs_reads << "panel " << ours_reads;
        }
    EXPECT_EQ(hamlib->ask("T VFOA 0", 1, 20s), "RPRT 0\n");
    EXPECT_EQ(panel->ask("T VFOA 0", 1), "RPRT 0\n");
}

} // namespace
} // namespace kestrane
