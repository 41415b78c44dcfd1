// The real program's start as a desktop launcher or a terminal gives it: which
// folder it makes for its files, what --help and --version print, and that a
// data folder it cannot use stops it with nothing written anywhere. The program
// runs without a display, so it ends right after the data folder is settled.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry below `root`, relative to it.
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        names.insert(fs::relative(entry.path(), root).string());
    return names;
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

struct Launch {
    std::vector<std::string> args;
    fs::path working_folder;
    fs::path home;
    std::optional<fs::path> xdg_data_home;
    bool as_nobody = false; // root gives up its rights, so permissions count
    fs::path program = KESTRANE_APP_PATH;
};

// Runs the program to its end (killed after a minute) with only the given
// environment: no display, so no window.
Outcome run_program(const Launch& launch, const fs::path& logs) {
    const fs::path out = logs / "out.txt", err = logs / "err.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out_fd < 0 || err_fd < 0) _exit(125);
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        if (launch.as_nobody && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(124);
        if (chdir(launch.working_folder.c_str()) != 0) _exit(126);
        std::vector<std::string> env{"HOME=" + launch.home.string(), "PATH=/usr/bin:/bin"};
        if (launch.xdg_data_home) env.push_back("XDG_DATA_HOME=" + launch.xdg_data_home->string());
        if (const char* asan = std::getenv("ASAN_OPTIONS"))
            env.push_back(std::string("ASAN_OPTIONS=") + asan);
        std::vector<std::string> args{launch.program.string()};
        args.insert(args.end(), launch.args.begin(), launch.args.end());
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        for (std::string& e : env) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        execve(launch.program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    Outcome run;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_all(out);
    run.err = read_all(err);
    return run;
}

class DataFolderStart : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kestrane-start-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        logs_ = root_ / "logs";
        fs::create_directory(logs_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // The program where any user can run it: the build may lie in a folder only
    // its owner enters (a clone in root's home, mode 0700).
    fs::path program_for_anyone() {
        const fs::path bin = root_ / "bin";
        fs::create_directory(bin);
        const fs::path program = bin / "kestrane";
        fs::copy_file(KESTRANE_APP_PATH, program, fs::copy_options::overwrite_existing);
        fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
        return program;
    }
    // A fresh folder of the case, owned by whoever the program runs as.
    fs::path folder(const std::string& name, bool for_nobody = false) {
        const fs::path path = root_ / name;
        fs::create_directories(path);
        if (for_nobody && geteuid() == 0 && chown(path.c_str(), kNobody, kNobody) != 0)
            ADD_FAILURE() << "chown";
        return path;
    }
    fs::path root_, logs_;
};

TEST_F(DataFolderStart, HelpAndVersionPrintAndWriteNothing) {
    const fs::path home = folder("home");
    const Outcome version = run_program({{"--version"}, home, home, {}, false}, logs_);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Kestrane 15.02.0\n");
    const Outcome help = run_program({{"--help"}, home, home, {}, false}, logs_);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Utilisation : kestrane")) << help.out;
    EXPECT_NE(help.out.find("--data-dir"), std::string::npos);
    const Outcome wrong = run_program({{"--data-folder", "x"}, home, home, {}, false}, logs_);
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("option inconnue : --data-folder"), std::string::npos) << wrong.err;
    EXPECT_NE(wrong.err.find("kestrane --help"), std::string::npos) << wrong.err;
    EXPECT_TRUE(tree(home).empty());
}

// Started from the home folder, as a launcher does: the desktop's data folder is
// made; memories.db already in home keeps home in use; elsewhere nothing moves.
TEST_F(DataFolderStart, TheFolderMadeFollowsWhereItIsStarted) {
    struct Case {
        const char* what;
        bool from_home;
        bool xdg;
        bool database_in_home;
        std::set<std::string> home_after, xdg_after;
    };
    const Case cases[] = {
        {"from home", true, false, false, {".local", ".local/share", ".local/share/kestrane"}, {}},
        {"from home with XDG_DATA_HOME", true, true, false, {}, {"kestrane"}},
        {"from home holding memories.db", true, true, true, {"memories.db"}, {}},
        {"from another folder", false, true, false, {}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tag = std::to_string(n++);
        const fs::path home = folder("home" + tag), xdg = folder("xdg" + tag), work = folder("work" + tag);
        if (c.database_in_home) std::ofstream(home / "memories.db") << "";
        Launch launch{{}, c.from_home ? home : work, home, {}, false};
        if (c.xdg) launch.xdg_data_home = xdg;
        const Outcome run = run_program(launch, logs_);
        // No display: the window is what fails, after the data folder was settled.
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("GLFW"), std::string::npos) << run.err;
        EXPECT_EQ(tree(home), c.home_after);
        EXPECT_EQ(tree(xdg), c.xdg_after);
        EXPECT_TRUE(tree(work).empty());
        if (!c.home_after.empty() && !c.database_in_home) {
            struct stat info {};
            ASSERT_EQ(stat((home / ".local/share/kestrane").c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
    }
}

TEST_F(DataFolderStart, AnUnusableDataFolderStopsWithAClearErrorAndNothingWritten) {
    const bool root = geteuid() == 0;
    const fs::path home = folder("home", true), work = folder("work", true);
    std::ofstream(work / "a-file") << "x";
    if (root && chown((work / "a-file").c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << "chown";
    // Read-only for the program: a root test runs it as nobody on a folder nobody cannot write.
    const fs::path read_only = folder("read-only");
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {"under a file", {"--data-dir", "a-file/kestrane"}, "impossible de créer le dossier de données « "},
        {"a file", {"--data-dir=a-file"}, "est un fichier"},
        {"read-only", {"--data-dir", read_only.string()}, "n'est pas accessible en écriture"},
        {"inside a read-only folder", {"--data-dir", (read_only / "k").string()}, "impossible de créer"},
    };
    const fs::path program = program_for_anyone();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = run_program({c.args, work, home, {}, root, program}, logs_);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.starts_with("Kestrane : ")) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
        EXPECT_TRUE(tree(home).empty());
        EXPECT_EQ(tree(work), std::set<std::string>{"a-file"});
        EXPECT_TRUE(tree(read_only).empty());
    }
}

} // namespace
