// The real program (Xvfb, Mesa's software OpenGL, the simulated radio) when its
// window meets what an operator's desktop does to it: resized past its first size
// while the scope streams, destroyed by another X client while the transmitter is
// keyed, and the process killed by a fatal signal while keyed. It stays alive and
// drawn, or it ends with PTT off on the wire first.
#include "helpers/program_window.h"
#include "helpers/sim_radio.h"
#include "helpers/x_server.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using kestrane::test_support::shell;
using kestrane::test_support::wait_until;
using kestrane::test_support::XServer;
using namespace std::chrono_literals;
using namespace kestrane::test_support::window;

constexpr Rgb kTopBar{20, 20, 25};
constexpr Rgb kMainPanel{15, 15, 20};
// The scope window where it first opens: its stream button, its right edge.
constexpr int kStreamButtonX = 867, kStreamButtonY = 377, kScopeWindowRight = 1280;

class WindowFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            ASSERT_FALSE(shell(std::string("command -v ") + tool).empty())
                << tool << " is not installed (scripts/test installs it)";
        std::string pattern = (fs::temp_directory_path() / "kestrane-faults-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // Larger than the window, so that it can grow.
        x_.emplace("2560x1600x24");
        ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
        ASSERT_TRUE(radio_.started()) << radio_.failure();
    }
    void TearDown() override {
        x_.reset();
        if (HasFailure())
            std::printf("Kept for inspection: %s\n", folder_.c_str());
        else
            fs::remove_all(folder_);
    }

    fs::path folder(const std::string& name) const {
        const fs::path path = folder_ / name;
        fs::create_directories(path);
        store_port(path, radio_.device());
        return path;
    }

    fs::path folder_;
    std::optional<XServer> x_;
    Radio radio_;
};

// Grown by drag-like steps past the first size, the whole screen, the smallest
// size, grown again, while the scope streams: alive, and drawn to its new edges.
TEST_F(WindowFaults, AResizedWindowStaysAliveAndDrawnWhileTheScopeStreams) {
    const fs::path work = folder("resize");
    store_setting(work, "scope_show_window", "1");
    Program program(*x_, work);
    ASSERT_TRUE(program.shown(60s)) << program.log();
    ASSERT_NO_FATAL_FAILURE(connect_and_point(program, radio_));
    program.click(kStreamButtonX, kStreamButtonY);
    ASSERT_TRUE(wait_until(20s, [&] { return radio_.state()["scope_out"] == "1"; }))
        << "the stream stayed off";

    struct Size {
        int width, height;
        bool settle; // waits for the picture; else the next size follows at once
    };
    constexpr Size kSizes[] = {{1320, 920, false}, {1340, 940, false}, {1360, 960, true}, {1400, 1000, false},
                               {1450, 1040, true}, {2560, 1600, true}, {950, 600, true},  {1200, 800, false},
                               {1800, 1200, true}, {1300, 900, true},  {2200, 1500, true}};
    for (const Size& size : kSizes) {
        const std::string text = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(text);
        x_->run("xdotool windowsize " + program.window() + " " + std::to_string(size.width) + " " +
                std::to_string(size.height));
        if (!size.settle) continue;
        std::optional<Image> shot;
        // The top bar across its top, the main panel's ground down to its far
        // corner (where the scope window does not cover it).
        const bool drawn = wait_until(60s, [&] {
            shot = program.screenshot();
            return shot && shot->width == size.width && shot->height == size.height &&
                   shot->at(4, 4) == kTopBar && shot->at(size.width - 4, 33) == kTopBar &&
                   shot->at(5, size.height - 30) == kMainPanel &&
                   (size.width <= kScopeWindowRight ||
                    shot->at(size.width - 5, size.height - 5) == kMainPanel);
        });
        ASSERT_FALSE(program.exited()) << program.log();
        EXPECT_TRUE(drawn) << (shot ? std::to_string(shot->width) + "x" + std::to_string(shot->height)
                                    : "no shot")
                           << "\n"
                           << program.log();
    }
    EXPECT_EQ(program.log().find("requête X refusée"), std::string::npos) << program.log();
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    EXPECT_EQ(program.wait_exit(60s), 0) << program.log();
}

// Another client destroys the window while Space keys the transmitter: the
// refused requests end nothing behind the exit hook's back; the program closes as
// if its window were closed, unkeying and saving.
TEST_F(WindowFaults, AWindowDestroyedByAnotherClientUnkeysAndSavesOnTheWayOut) {
    const fs::path work = folder("destroyed");
    Program program(*x_, work);
    ASSERT_TRUE(program.shown(60s)) << program.log();
    ASSERT_NO_FATAL_FAILURE(connect_and_point(program, radio_));
    const auto on = hold_space(*x_, radio_);
    ASSERT_TRUE(on);

    x_->run("xdotool windowclose " + program.window());
    // A change on the radio makes the panel draw into the window that is gone.
    ASSERT_TRUE(radio_.command("freq 7074000"));
    const auto status = program.wait_exit(60s);
    x_->run("xdotool keyup space");
    ASSERT_TRUE(status) << "still running without its window\n" << program.log();
    EXPECT_EQ(*status, 0) << program.log();
    EXPECT_TRUE(find_frame(radio_, kPttOff, *on)) << "the transmitter was left keyed\n" << program.log();
    EXPECT_NE(program.log().find("requête X refusée"), std::string::npos) << program.log();
    EXPECT_TRUE(stored_setting(work / "memories.db", "frequency_a").has_value()) << "not saved";
}

// A fatal signal while keyed: PTT off reaches the radio before the process dies
// of that signal.
TEST_F(WindowFaults, AFatalSignalWhileKeyedUnkeysBeforeTheProcessDies) {
    // No core files from the deaths asked for.
    const rlimit no_core{0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
    struct Fatal {
        int signal;
        const char* name;
    };
    for (const Fatal fatal :
         {Fatal{SIGSEGV, "SIGSEGV"}, Fatal{SIGABRT, "SIGABRT"}, Fatal{SIGBUS, "SIGBUS"}}) {
        SCOPED_TRACE(fatal.name);
        Program program(*x_, folder(fatal.name));
        ASSERT_TRUE(program.shown(60s)) << program.log();
        const std::size_t from = radio_.frames().size();
        program.click(1265, 19); // " Connecter le Transceiver "
        ASSERT_TRUE(wait_until(30s, [&] { return radio_.frames().size() >= from + 40; })) << program.log();
        program.pointer_to(650, 700);
        const auto on = hold_space(*x_, radio_, from);
        ASSERT_TRUE(on);

        ASSERT_EQ(kill(program.pid(), fatal.signal), 0);
        const auto status = program.wait_exit(60s);
        x_->run("xdotool keyup space");
        ASSERT_TRUE(status) << "still running after " << fatal.name;
        EXPECT_EQ(*status, 128 + fatal.signal) << program.log();
        EXPECT_TRUE(wait_until(10s, [&] { return find_frame(radio_, kPttOff, *on).has_value(); }))
            << "the transmitter was left keyed\n"
            << program.log();
    }
}

} // namespace
