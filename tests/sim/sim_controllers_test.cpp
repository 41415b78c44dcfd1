// Other controllers of an IC-7300 drive the simulated radio: Debian's rigctl
// with Hamlib's own IC-7300 backend, and flrig under a virtual X server of the
// test's own. Skipped where the Debian packages are missing (scripts/deps.sh
// installs them for scripts/test).
#include "helpers/sim_radio.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// POSIX requires the program to declare environ itself; Program copies every inherited entry from
// it into the child's environment.
extern char** environ;

namespace kestrane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Returns the first executable match in PATH order. If PATH is unset it searches "/usr/bin:/bin".
// An empty PATH entry gives the bare name, which access() checks relative to the current
// directory.
std::optional<std::string> on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir) / name;
        // X_OK asks for execute permission, so a readable file that is not executable is skipped.
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

// Reads the whole file as bytes. A file that cannot be opened yields an empty string rather than
// an error, so out() and err() of a program that never wrote anything read as "".
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Blank lines are dropped, so indexes into rigctl's printed lines count only lines that carry a
// value.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// mkdtemp replaces the XXXXXX in the buffer in place. On failure path stays empty, which each test
// checks before using the directory.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string name = (fs::temp_directory_path() / "kestrane-peers-XXXXXX").string();
        if (::mkdtemp(name.data())) path = name;
    }
    ~TempDir() {
        std::error_code ec;
        // remove_all takes the whole tree; the error_code overload keeps a failed cleanup from
        // throwing out of a destructor.
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// A program the test starts, its output in files; ended by its pid if still running.
class Program {
  public:
    // The child gets /dev/null as stdin and its stdout and stderr in output+".out" and
    // output+".err", truncated on each start. A non-negative fd3 becomes descriptor 3 in the
    // child, which is how Xvfb's -displayfd 3 reaches the pipe.
    Program(const std::vector<std::string>& argv, const fs::path& output,
            const std::vector<std::string>& env_extra = {}, int fd3 = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        const std::string out = output.string() + ".out";
        const std::string err = output.string() + ".err";
        out_ = out;
        err_ = err;
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
        std::vector<std::string> env;
        // An inherited entry is dropped when some env_extra entry starts with the same text up to
        // and including '='. The extras are appended afterwards, so for example "HOME=/tmp/x"
        // replaces the inherited HOME instead of appearing twice.
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const auto eq = entry.find('=');
            const bool replaced = std::any_of(env_extra.begin(), env_extra.end(), [&](const std::string& x) {
                return x.compare(0, eq + 1, entry, 0, eq + 1) == 0;
            });
            if (!replaced) env.push_back(entry);
        }
        env.insert(env.end(), env_extra.begin(), env_extra.end());
        // posix_spawn wants non-const char*, so argv is copied into strings that stay alive until
        // the spawn returns; each pointer list ends with nullptr.
        std::vector<std::string> args = argv;
        std::vector<char*> argp, envp;
        for (std::string& a : args) argp.push_back(a.data());
        argp.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        // posix_spawn does no PATH search, so callers pass full paths from on_path. On failure
        // pid_ is -1 and status_ stays -2, which makes started() false.
        if (posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argp.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() { stop(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // True while the child runs and also after it has been reaped, because reaping records a
    // status other than -2.
    bool started() const { return pid_ > 0 || status_ != -2; }

    // The exit status once it has ended, -1 for a signal, -2 while still running after `limit`.
    int wait(Clock::duration limit) {
        // The child is polled with WNOHANG every 10 ms until the deadline. Once reaped, pid_
        // becomes -1 and the status is cached, so later calls return it at once.
        const auto end = Clock::now() + limit;
        while (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                // A normal exit gives its code, for example 2 for exit(2); any other end, such as
                // a signal, is recorded as -1.
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (Clock::now() > end) return -2;
            std::this_thread::sleep_for(10ms);
        }
        return status_;
    }

    // Asks it to leave, then ends it for good.
    void stop() {
        // Nothing to do when the child was never started or is already reaped.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        // SIGTERM gets three seconds; only a child still running after that is killed with SIGKILL
        // and reaped with a blocking waitpid, so no child outlives its Program.
        if (wait(3s) == -2 && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    std::string out() const { return read_file(out_); }
    std::string err() const { return read_file(err_); }

  private:
    // A positive value means a started child that has not been reaped yet.
    pid_t pid_ = -1;
    // -2 means no exit status has been recorded yet.
    int status_ = -2;
    fs::path out_, err_;
};

// ---- rigctl -m 3073 ----------------------------------------------------------------------------

struct RigctlRun {
    // Stays -2 when rigctl is still running after the 60 s limit.
    int status = -2;
    std::vector<std::string> printed;
    std::string errors;
};

// One rigctl process with these commands, caching off so that every read asks the radio.
RigctlRun rigctl(const std::string& rigctl_path, const std::string& device, const fs::path& dir,
                 const std::vector<std::string>& commands) {
    // Each command word is its own argument after the options, and rigctl runs them in order
    // within one process.
    std::vector<std::string> argv{rigctl_path, "-m", "3073",           "-r", device, "-s",
                                  "115200",    "-C", "cache_timeout=0"};
    argv.insert(argv.end(), commands.begin(), commands.end());
    // HOME is replaced with the test's temporary directory for this run.
    Program p(argv, dir / "rigctl", {"HOME=" + dir.string()});
    RigctlRun run;
    // If the limit passes, Program's destructor stops rigctl, and the output collected so far is
    // still read.
    run.status = p.wait(60s);
    run.printed = lines_of(p.out());
    run.errors = p.err();
    return run;
}

// One rigctl run: the words to pass, the expected start of what it prints, and the simulator's
// state keys expected afterwards.
struct RigctlRow {
    std::vector<std::string> commands;
    std::vector<std::string> printed; // the first lines it prints
    std::map<std::string, std::string> state;
};

// Each row sets a value and reads it back in the same run. For example "F 7074000 f" must print
// 7074000 and leave freq_a at 7074000.
std::vector<RigctlRow> rigctl_rows() {
    std::vector<RigctlRow> rows{
        {{"F", "7074000", "f"}, {"7074000"}, {{"freq_a", "7074000"}}},
        {{"F", "14230000", "f"}, {"14230000"}, {{"freq_a", "14230000"}}},
        {{"S", "1", "VFOB", "s"}, {"1", "VFOB"}, {{"split", "1"}}},
        {{"S", "0", "VFOA", "s"}, {"0", "VFOA"}, {{"split", "0"}}},
        {{"T", "1", "t"}, {"1"}, {{"ptt", "1"}}},
        {{"T", "0", "t"}, {"0"}, {{"ptt", "0"}}},
    };
    // Hamlib sets a mode as 26 00 (mode, data, FIL1) and its passband as FIL1's
    // width (1A 03); FM's widths are fixed and data modes keep theirs.
    struct ModeRow {
        // The name rigctl takes and prints.
        const char* name;
        // The mode name the simulator stores in mode_a, which differs from name for PKTUSB.
        const char* sim_mode;
        // The data_a value expected after the set.
        const char* data;
        std::vector<const char*> widths;
        // When false, neither the printed passband nor width_a is checked.
        bool width_reported;
    };
    const ModeRow modes[] = {
        {"USB", "USB", "0", {"3000", "2400", "1800"}, true},
        {"LSB", "LSB", "0", {"3000", "2400", "1800"}, true},
        {"CW", "CW", "0", {"1200", "500", "250"}, true},
        {"AM", "AM", "0", {"9000", "6000", "3000"}, true},
        {"FM", "FM", "0", {"15000", "10000", "7000"}, false},
        {"PKTUSB", "USB", "1", {"1200", "500", "250"}, false},
    };
    // Every width of every mode becomes its own row. For example PKTUSB 500 runs "M PKTUSB 500 m",
    // expects PKTUSB as the first line, and expects mode_a USB and data_a 1 with no width check.
    for (const ModeRow& m : modes)
        for (const char* w : m.widths) {
            RigctlRow row{{"M", m.name, w, "m"}, {m.name}, {{"mode_a", m.sim_mode}, {"data_a", m.data}}};
            if (m.width_reported) {
                row.printed.push_back(w);
                row.state["width_a"] = w;
            }
            rows.push_back(row);
        }
    // Levels as Hamlib scales them (0..1 of 0..255), preamp, attenuator and AGC as it names them.
    struct LevelRow {
        const char* name;
        const char* value;
        const char* printed;
        const char* key;
        const char* state;
    };
    // printed is what rigctl reads back after the radio's 0..255 value. For example RFPOWER 0.25
    // is stored as 63, and 63/255 prints as 0.247059.
    const LevelRow levels[] = {
        {"RFPOWER", "0.25", "0.247059", "rf_power", "63"},
        {"AF", "0.75", "0.749020", "af", "191"},
        {"RF", "0.5", "0.498039", "rf", "127"},
        {"SQL", "0.1", "0.098039", "sql", "25"},
        {"MICGAIN", "0.3", "0.298039", "mic", "76"},
        {"COMP", "0.4", "0.400000", "comp", "102"},
        {"NR", "0.6", "0.600000", "nr_level", "153"},
        {"PREAMP", "2", "2", "preamp", "2"},
        {"PREAMP", "0", "0", "preamp", "0"},
        {"ATT", "20", "20", "att", "1"},
        {"ATT", "0", "0", "att", "0"},
        {"AGC", "3", "3", "agc", "3"},
        {"AGC", "2", "2", "agc", "1"},
        {"AGC", "5", "5", "agc", "2"},
    };
    // "L name value l name" sets the level and reads it back, so only the read prints a line.
    for (const LevelRow& l : levels)
        rows.push_back({{"L", l.name, l.value, "l", l.name}, {l.printed}, {{l.key, l.state}}});
    const std::pair<const char*, const char*> functions[] = {
        {"NB", "nb"}, {"NR", "nr"}, {"COMP", "compressor"}, {"TUNER", "tuner"}};
    for (const auto& [name, key] : functions)
        for (const char* on : {"1", "0"}) rows.push_back({{"U", name, on, "u", name}, {on}, {{key, on}}});
    return rows;
}

struct RigctlOnSim : ::testing::Test {
    // The skip comes before any check of the simulator, so a machine without rigctl skips instead
    // of failing.
    void SetUp() override {
        path = on_path("rigctl");
        if (!path) GTEST_SKIP() << "rigctl not installed (Debian package libhamlib-utils)";
        ASSERT_TRUE(sim.started()) << sim.failure();
        ASSERT_FALSE(dir.path.empty());
    }
    RigctlRun run(const std::vector<std::string>& commands) {
        return rigctl(*path, sim.device(), dir.path, commands);
    }

    std::optional<std::string> path;
    TempDir dir;
    test_support::SimRadio sim;
};

TEST_F(RigctlOnSim, EveryCommandAnswersAndTheRadioAgrees) {
    // One rigctl process per row against the same simulator, so a row sees the state the rows
    // before it left.
    for (const RigctlRow& row : rigctl_rows()) {
        std::string name;
        for (const auto& c : row.commands) name += c + " ";
        SCOPED_TRACE(name);
        const RigctlRun r = run(row.commands);
        EXPECT_EQ(r.status, 0);
        // rigctl's stderr is searched for the word "error"; any other stderr text is allowed.
        EXPECT_EQ(r.errors.find("error"), std::string::npos) << r.errors;
        // Only the leading lines are compared; rigctl may print more than the row lists.
        ASSERT_GE(r.printed.size(), row.printed.size());
        EXPECT_EQ(std::vector<std::string>(r.printed.begin(), r.printed.begin() + row.printed.size()),
                  row.printed);
        for (const auto& [key, value] : row.state) EXPECT_EQ(sim.state(key), value) << key;
    }
}

// The meters read back as plausible values, receiving and transmitting.
TEST_F(RigctlOnSim, MetersReadPlausibly) {
    // A missing line reads as -1000, which fails every bound below.
    auto number = [](const RigctlRun& r, std::size_t i) {
        return i < r.printed.size() ? std::strtod(r.printed[i].c_str(), nullptr) : -1000.0;
    };
    // Index i is the answer to the i-th "l"; set commands print nothing, so the indexes stay
    // aligned.
    RigctlRun rx = run({"l", "STRENGTH", "l", "SWR", "l", "ALC"});
    ASSERT_EQ(rx.status, 0) << rx.errors;
    EXPECT_EQ(rx.errors.find("error"), std::string::npos) << rx.errors;
    EXPECT_GE(number(rx, 0), -54.0); // S0 .. S9+60 in dB around S9
    EXPECT_LE(number(rx, 0), 60.0);
    EXPECT_GE(number(rx, 1), 1.0);

    // Keyed first and unkeyed last inside the same process, so the three meters are read while
    // transmitting and the radio is left unkeyed.
    RigctlRun tx = run({"T", "1", "l", "SWR", "l", "ALC", "l", "RFPOWER_METER", "T", "0"});
    ASSERT_EQ(tx.status, 0) << tx.errors;
    EXPECT_GE(number(tx, 0), 1.0);
    EXPECT_LT(number(tx, 0), 2.0) << "SWR below 2 on the simulated antenna";
    EXPECT_GE(number(tx, 1), 0.0);
    EXPECT_LE(number(tx, 1), 1.0);
    EXPECT_GT(number(tx, 2), 0.0) << "power out while keyed";
    // Confirms that the final "T 0" reached the radio.
    EXPECT_EQ(sim.state("ptt"), "0");
}

// ---- flrig under Xvfb --------------------------------------------------------------------------

std::optional<int> free_local_port() {
    // Binding to port 0 lets the kernel choose a free loopback port, and getsockname reads back
    // which one. The socket is closed so that flrig can bind that port itself.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return std::nullopt;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    std::optional<int> port;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// One XML-RPC call to flrig on 127.0.0.1; the text of the <value> it returns.
std::optional<std::string> flrig_call(int port, const std::string& method) {
    // Returns nullopt when the socket, the connection or the send fails, or when no <params>
    // arrive within 5 s.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return std::nullopt;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string response;
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string body =
            "<?xml version=\"1.0\"?><methodCall><methodName>" + method + "</methodName></methodCall>";
        // Content-Length must equal the body's byte count. "Connection: close" asks the server to
        // close after answering, and the read loop also stops on EOF.
        const std::string request = "POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
                                    "Connection: close\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
        if (::send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            const auto end = Clock::now() + 5s;
            // Reading stops at the closing tag, at the 5 s deadline, or at EOF or a read error.
            while (Clock::now() < end && response.find("</methodResponse>") == std::string::npos) {
                pollfd p{s, POLLIN, 0};
                // The 100 ms poll timeout brings the loop back to recheck the deadline.
                if (::poll(&p, 1, 100) <= 0) continue;
                char b[4096];
                const ssize_t n = ::recv(s, b, sizeof b, 0);
                if (n <= 0) break;
                response.append(b, static_cast<std::size_t>(n));
            }
        }
    }
    ::close(s);
    // The first word of the answer's text, tags dropped: a number, a string or an array's first item.
    const auto params = response.find("<params>");
    // A fault response, which carries no <params>, or an empty read both give nullopt.
    if (params == std::string::npos) return std::nullopt;
    std::string text;
    bool in_tag = false;
    // Each '>' adds a space so that adjacent values stay separate words. For example
    // "<params><param><value>CW</value>..." becomes "   CW ...", whose first word is "CW".
    for (char c : response.substr(params)) {
        if (c == '<')
            in_tag = true;
        else if (c == '>')
            in_tag = false, text += ' ';
        else if (!in_tag)
            text += c;
    }
    std::istringstream words(text);
    std::string first;
    words >> first;
    return first;
}

// An Xvfb of the test's own; its display name from -displayfd.
struct VirtualDisplay {
    // Owns the Xvfb process; it is stopped when the display is destroyed, unless the test stops it
    // first.
    std::unique_ptr<Program> server;
    std::string name;
    explicit VirtualDisplay(const fs::path& dir) {
        int p[2];
        // A failed pipe leaves both server and name empty.
        if (::pipe(p) != 0) return;
        // The pipe's write end becomes descriptor 3 in Xvfb, where -displayfd 3 makes it write its
        // display number followed by a newline.
        server =
            std::make_unique<Program>(std::vector<std::string>{*on_path("Xvfb"), "-displayfd", "3", "-screen",
                                                               "0", "800x600x24", "-nolisten", "tcp"},
                                      dir / "xvfb", std::vector<std::string>{}, p[1]);
        ::close(p[1]);
        std::string number;
        const auto end = Clock::now() + 20s;
        // The number is read until its newline arrives, the 20 s pass, or the pipe reaches EOF.
        while (Clock::now() < end && number.find('\n') == std::string::npos) {
            pollfd f{p[0], POLLIN, 0};
            if (::poll(&f, 1, 100) <= 0) continue;
            char b[32];
            const ssize_t n = ::read(p[0], b, sizeof b);
            if (n <= 0) break;
            number.append(b, static_cast<std::size_t>(n));
        }
        ::close(p[0]);
        // No newline means no display, and name stays empty for the caller's check.
        if (number.find('\n') != std::string::npos) name = ":" + number.substr(0, number.find('\n'));
    }
};

// Writes flrig's preference files under home/.flrig: the transceiver choice, and the IC-7300
// settings with the simulator's device and the XML-RPC port. version is the text flrig itself
// printed for --version.
void write_flrig_config(const fs::path& home, const std::string& version, const std::string& device,
                        int xml_port) {
    const fs::path folder = home / ".flrig";
    fs::create_directories(folder);
    const auto prefs = [](const std::string& application) {
        return "; FLTK preferences file format 1.0\n; vendor: w1hkj.com\n; application: " + application +
               "\n\n[.]\n\n";
    };
    std::ofstream(folder / "flrig.prefs") << prefs("flrig") << "xcvr_name:IC-7300\n";
    // Baud rate 9 is 115200 in flrig's list.
    std::ofstream(folder / "IC-7300.prefs") << prefs("IC-7300") << "version:" << version << "\n"
                                            << "xcvr_serial_port:" << device << "\ncomm_baudrate:9\n"
                                            << "xmlport:" << xml_port << "\n";
}

// The answer logged after each request, keyed by the request's command bytes.
bool answered(const std::vector<test_support::LoggedFrame>& log,
              std::initializer_list<std::uint8_t> command) {
    // Looks for a request of exactly head plus 5 bytes followed directly by an answer. The request
    // is a bare read such as FE FE 94 E0 25 00 FD for {0x25, 0x00}, and the answer must repeat the
    // same head at offset 4 with at least one more byte, so an FB or FA answer never counts.
    const std::vector<std::uint8_t> head(command);
    for (std::size_t i = 0; i + 1 < log.size(); ++i) {
        const auto& q = log[i].bytes;
        const auto& a = log[i + 1].bytes;
        if (log[i].answer || !log[i + 1].answer || q.size() != head.size() + 5) continue;
        if (!std::equal(head.begin(), head.end(), q.begin() + 4)) continue;
        if (a.size() > head.size() + 4 && std::equal(head.begin(), head.end(), a.begin() + 4)) return true;
    }
    return false;
}

TEST(FlrigOnSim, ReadsTheRadiosFrequencyModeAndFilterWithoutARefusal) {
    for (const char* tool : {"flrig", "Xvfb", "import"})
        if (!on_path(tool)) GTEST_SKIP() << tool << " not installed";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // --log-replies makes the answers appear in sim.log(), which answered() and the refusal check
    // need.
    test_support::SimRadio sim({"--log-replies"});
    ASSERT_TRUE(sim.started()) << sim.failure();
    // The radio is set before flrig starts, so values flrig later reports that match these can
    // only have come from the radio.
    sim.command("freq 10136000");
    sim.command("mode CW 2");
    ASSERT_EQ(sim.state("freq_a"), "10136000");

    Program version_run({*on_path("flrig"), "--version"}, dir.path / "version");
    ASSERT_EQ(version_run.wait(20s), 0);
    std::string version = version_run.out() + version_run.err();
    ASSERT_NE(version.find("Version: "), std::string::npos) << version;
    // The version is the rest of the line after "Version: ", looked for in stdout and stderr
    // together.
    version = lines_of(version.substr(version.find("Version: ") + 9)).at(0);

    const auto port = free_local_port();
    ASSERT_TRUE(port);
    write_flrig_config(dir.path / "home", version, sim.device(), *port);
    VirtualDisplay display(dir.path);
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    Program flrig({*on_path("flrig")}, dir.path / "flrig",
                  {"HOME=" + (dir.path / "home").string(), "DISPLAY=" + display.name});

    // flrig reads the frequency (25 00), the mode (26 00) and the filter width (1A 03).
    const auto end = Clock::now() + 60s;
    // The log is rechecked every 200 ms for up to 60 s until all three reads have been answered.
    bool all = false;
    while (Clock::now() < end && !all) {
        std::this_thread::sleep_for(200ms);
        const auto log = sim.log();
        all = answered(log, {0x25, 0x00}) && answered(log, {0x26, 0x00}) && answered(log, {0x1A, 0x03});
    }
    ASSERT_TRUE(all) << "flrig did not read the radio; its log:\n" << flrig.err();

    // What it shows is the radio's, not its own stored state.
    std::optional<std::string> shown;
    // flrig's reported frequency is polled until it shows the radio's value or 20 s pass, since
    // its first poll may still be under way.
    for (const auto until = Clock::now() + 20s; Clock::now() < until && shown != "10136000";) {
        shown = flrig_call(*port, "rig.get_vfoA");
        std::this_thread::sleep_for(250ms);
    }
    EXPECT_EQ(shown, "10136000");
    EXPECT_EQ(flrig_call(*port, "rig.get_mode"), "CW");
    EXPECT_EQ(flrig_call(*port, "rig.get_bw"), "500");

    // No request refused, from its start-up writes to its polling.
    const auto log = sim.log();
    // An answer equal to FE FE E0 94 FA FD is a refusal, and the log entry before it is the
    // request that was refused; the scan starts at 1 so that entry exists.
    for (std::size_t i = 1; i < log.size(); ++i)
        if (log[i].answer && log[i].bytes == std::vector<std::uint8_t>{0xFE, 0xFE, 0xE0, 0x94, 0xFA, 0xFD})
            ADD_FAILURE() << "refused: " << test_support::hex(log[i - 1].bytes);

    // A picture of it for the eye, next to the test's build.
    const fs::path shot = fs::current_path() / "flrig_on_sim.png";
    // import captures the root window of the test's own display into a file in the current
    // directory.
    Program import({*on_path("import"), "-window", "root", shot.string()}, dir.path / "import",
                   {"DISPLAY=" + display.name});
    EXPECT_EQ(import.wait(30s), 0) << import.err();
    // A missing file reads as size 0 and fails.
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 0u);
    // flrig is stopped before its X server.
    flrig.stop();
    display.server->stop();
}

} // namespace
} // namespace kestrane
