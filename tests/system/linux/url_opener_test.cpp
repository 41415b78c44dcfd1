// The browser the panel starts must answer quit signals: its signal mask and
// ignored signals, read from /proc/<pid>/status of the child itself.
#include "helpers/temp_folder.h"
#include "system/linux/url_opener.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;

// The lines of /proc/<pid>/status the child wrote into `path` once it ended.
std::map<std::string, std::string> status_fields(const std::filesystem::path& path) {
    std::map<std::string, std::string> fields;
    for (int i = 0; i < 500 && fields.count("done") == 0; ++i) {
        fields.clear();
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line))
            if (const auto colon = line.find(':'); colon != std::string::npos) {
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(" \t"));
                fields[line.substr(0, colon)] = value;
            }
        if (fields.count("done") == 0) std::this_thread::sleep_for(10ms);
    }
    return fields;
}

TEST(XdgUrlOpener, TheChildHasNoSignalBlockedOrIgnored) {
    test_support::TempFolder dir;
    const std::filesystem::path script = dir.path() / "browser";
    const std::filesystem::path out = dir.path() / "status";
    {
        // Its own status, as the browser it stands for would have it, read by the
        // shell's builtins: a shell blocks every signal while it forks a command, and
        // a `cat` could read that passing mask.
        std::ofstream s(script);
        s << "#!/bin/sh\nwhile IFS= read -r line; do printf '%s\\n' \"$line\"; done </proc/$$/status "
             ">\"$1.part\"\n"
             "echo 'done: 1' >> \"$1.part\"\nmv \"$1.part\" \"$1\"\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    // As the window runs: quit signals blocked in every thread, SIGPIPE ignored.
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGINT);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGHUP);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &quit, &before), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction old_pipe {};
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &old_pipe), 0);

    const auto opener = xdg_url_opener(script.string());
    const auto error = opener->open_url(out.string());

    sigaction(SIGPIPE, &old_pipe, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_EQ(error, std::nullopt);

    const auto fields = status_fields(out);
    ASSERT_EQ(fields.count("done"), 1u) << "the child did not run";
    // Bit n-1 stands for signal n. The C library's own real-time signals (32, 33)
    // are not the program's to give.
    const auto standard = [](const std::string& hex) {
        return std::stoull(hex, nullptr, 16) & 0x7fffffffull;
    };
    EXPECT_EQ(standard(fields.at("SigBlk")), 0u) << fields.at("SigBlk");
    EXPECT_EQ(standard(fields.at("SigIgn")), 0u) << fields.at("SigIgn");
}

TEST(XdgUrlOpener, AProgramThatCannotStartIsReported) {
    const auto error = xdg_url_opener("kestrane-no-such-browser")->open_url("https://example.org/");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "kestrane-no-such-browser : No such file or directory");
}

} // namespace
} // namespace kestrane
