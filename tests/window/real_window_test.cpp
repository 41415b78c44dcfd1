// The real program in an X server (Xvfb, Mesa software OpenGL): it shows the
// window; a quit signal closes it through the exit hook with status 0 and the
// settings written; a transmitter keyed by holding Space is unkeyed when the
// window loses the keyboard, when the program is told to quit and when its X
// server goes away.
//
// Each test runs its own Xvfb (chosen by -displayfd), so that tests run side by
// side never share a screen, a pointer or the keyboard focus.
#include "helpers/http_server.h"
#include "helpers/program_window.h"
#include "helpers/sim_radio.h"
#include "helpers/sqlite_shell_lock.h"
#include "helpers/x_server.h"
#include "scope/palettes.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kestrane::test_support::Child;
using kestrane::test_support::shell;
using kestrane::test_support::wait_until;
using kestrane::test_support::XServer;
using namespace std::chrono_literals;
using namespace kestrane::test_support::window;

// Rows of the eibi table as another reader sees them; -1 while there is none.
long long eibi_rows(const fs::path& database) {
    sqlite3* db = nullptr;
    long long rows = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM eibi", -1, &raw, nullptr);
        Statement statement(raw, sqlite3_finalize);
        if (statement && sqlite3_step(statement.get()) == SQLITE_ROW)
            rows = sqlite3_column_int64(statement.get(), 0);
    }
    sqlite3_close(db);
    return rows;
}

class RealWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test starts its own X server: a missing tool is a failure, not a skip,
        // so that running ctest directly cannot pass over the window silently.
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            ASSERT_FALSE(shell(std::string("command -v ") + tool).empty())
                << tool << " is not installed (scripts/test installs it)";
        std::string pattern = (fs::temp_directory_path() / "kestrane-window-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        x_.emplace();
        ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
    }
    void TearDown() override {
        x_.reset();
        if (folder_.empty()) return;
        if (HasFailure())
            std::printf("Kept for inspection: %s\n", folder_.c_str());
        else
            fs::remove_all(folder_);
    }

    fs::path folder(const char* name) const {
        const fs::path path = folder_ / name;
        fs::create_directories(path);
        return path;
    }

    fs::path folder_;
    std::optional<XServer> x_;
};

constexpr Rgb kTopBar{20, 20, 25};
constexpr Rgb kMainPanel{15, 15, 20};
constexpr Rgb kDigits{120, 255, 180};

TEST_F(RealWindow, ShowsTheMainWindowAndQuitsCleanlyOnEachSignal) {
    struct Quit {
        int signal;
        const char* name;
    };
    for (const Quit quit : {Quit{SIGTERM, "SIGTERM"}, Quit{SIGINT, "SIGINT"}, Quit{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(quit.name);
        const fs::path work = folder(quit.name);
        Program program(*x_, work);
        ASSERT_TRUE(program.shown(60s)) << program.log();
        if (quit.signal == SIGTERM) {
            const auto image = program.screenshot();
            ASSERT_TRUE(image);
            EXPECT_EQ(image->width, 1300);
            EXPECT_EQ(image->height, 900);
            // The top bar across the top, the main panel below it, left and right.
            EXPECT_EQ(image->at(4, 4), kTopBar);
            EXPECT_EQ(image->at(image->width - 4, 33), kTopBar);
            EXPECT_EQ(image->at(5, 60), kMainPanel);
            EXPECT_EQ(image->at(image->width - 5, image->height - 5), kMainPanel);
            EXPECT_EQ(image->at(image->width / 2, image->height - 20), kMainPanel);
            // The frequency digits, in the left column.
            EXPECT_GT(image->count(kDigits, 0, 40, image->width / 3, 320), 200);
        }

        ASSERT_EQ(kill(program.pid(), quit.signal), 0);
        const auto status = program.wait_exit(60s);
        ASSERT_TRUE(status) << "still running after " << quit.name;
        EXPECT_EQ(*status, 0) << program.log();
        EXPECT_EQ(stored_setting(work / "memories.db", "frequency_a"), "14074000");
        EXPECT_EQ(stored_setting(work / "memories.db", "vfo_step"), "10");
    }
}

TEST_F(RealWindow, HeldSpaceIsReleasedByAFocusLossAndByAQuitSignal) {
    const fs::path work = folder("ptt");
    Radio radio;
    ASSERT_TRUE(radio.started()) << radio.failure();
    store_port(work, radio.device());
    Program program(*x_, work);
    ASSERT_TRUE(program.shown(60s)) << program.log();

    ASSERT_NO_FATAL_FAILURE(connect_and_point(program, radio));

    // Held Space keys the transmitter; the keyboard going to another window unkeys it.
    const auto on = hold_space(*x_, radio);
    ASSERT_TRUE(on);
    // The root window (depth 0 of the search) takes the keyboard.
    x_->run("xdotool windowfocus $(xdotool search --maxdepth 0 --name '')");
    EXPECT_TRUE(wait_until(20s, [&] { return find_frame(radio, kPttOff, *on).has_value(); }))
        << "still keyed";
    x_->run("xdotool keyup space");

    // Keyed again, then told to quit while Space is still down: the exit hook unkeys it.
    x_->run("xdotool windowfocus --sync $(xdotool search --onlyvisible --pid " +
            std::to_string(program.pid()) + ")");
    program.pointer_to(650, 700);
    const auto again = hold_space(*x_, radio, radio.frames().size());
    ASSERT_TRUE(again) << "not keyed again after the refocus";
    // A broken pipe (its standard error piped to a reader that went away) must
    // not end it behind the exit hook's back.
    // Pending together, the lower signal is delivered first: had SIGPIPE ended it,
    // the exit status below would say so.
    ASSERT_EQ(kill(program.pid(), SIGPIPE), 0);
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    const auto status = program.wait_exit(60s);
    x_->run("xdotool keyup space");
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << program.log();
    EXPECT_TRUE(find_frame(radio, kPttOff, *again)) << "the transmitter was left keyed";
}

TEST_F(RealWindow, ALostXServerStillUnkeysTheTransmitterAndSavesTheSettings) {
    const fs::path work = folder("xlost");
    Radio radio;
    ASSERT_TRUE(radio.started()) << radio.failure();
    store_port(work, radio.device());
    Program program(*x_, work);
    ASSERT_TRUE(program.shown(60s)) << program.log();

    ASSERT_NO_FATAL_FAILURE(connect_and_point(program, radio));
    const auto on = hold_space(*x_, radio);
    ASSERT_TRUE(on);

    // The X server goes away with Space still down: the connection breaks under the program.
    ASSERT_EQ(kill(x_->pid(), SIGTERM), 0);
    ASSERT_TRUE(x_->wait_exit(30s)) << "Xvfb did not end";
    const auto status = program.wait_exit(60s);
    ASSERT_TRUE(status) << "still running without its X server\n" << program.log();
    EXPECT_EQ(*status, 1) << program.log();
    EXPECT_TRUE(find_frame(radio, kPttOff, *on)) << "the transmitter was left keyed\n" << program.log();
    EXPECT_NE(program.log().find("Kestrane : connexion au serveur X perdue"), std::string::npos)
        << program.log();
    EXPECT_TRUE(stored_setting(work / "memories.db", "frequency_a").has_value());
}

TEST_F(RealWindow, MemoryManagerAndMemTabShowTheCategoriesWithTheirEmoji) {
    const fs::path work = folder("memories");
    Program program(*x_, work);
    ASSERT_TRUE(program.shown(60s)) << program.log();
    program.click(975, 67); // the "MEM." tab
    program.click(196, 19); // "Gérer les Mémoires"
    program.pointer_to(1290, 890);
    // The manager opens at (325, 70), 650 x 500, its filter field on top, then its form
    // title in (100, 200, 255);
    // the MEM. tab's headings are in (255, 200, 100).
    std::optional<Image> image;
    ASSERT_TRUE(wait_until(30s, [&] {
        image = program.screenshot();
        return image && image->count({100, 200, 255}, 330, 95, 975, 150) > 20;
    })) << "the manager window did not open";
    EXPECT_GT(image->count({255, 200, 100}, 885, 80, 1290, 320), 50) << "no MEM. headings";
    // The category headers, each led by its emoji: the colour emoji's red circle
    // and the radio's own colours, not the grey of a missing glyph.
    int red = 0, coloured = 0;
    for (int y = 330; y < 420; ++y)
        for (int x = 335; x < 380; ++x) {
            const Rgb c = image->at(x, y);
            red += c.r > 180 && c.g < 90 && c.b < 90;
            coloured += std::abs(c.r - c.g) > 60 || std::abs(c.g - c.b) > 60;
        }
    EXPECT_GT(red, 15) << "the red circle of the emergency category";
    EXPECT_GT(coloured, 40);
    if (HasFailure()) x_->run("import -window root " + (work / "memories.png").string());
}

// Where the EiBi controls are in a 1300 x 900 window: the third tab of the right
// column's card, then the download button inside the tab.
constexpr int kEibiTab[] = {999, 66};
constexpr int kDownloadButton[] = {938, 90};
// The "STATIONS PROBABLES" card below the tab card, and the tab's rows.
constexpr int kCardArea[] = {880, 330, 1290, 880};
constexpr int kTabRows[] = {890, 128, 1260, 320};
// An on-air row: premultiplied RGBA (15, 53, 17, 45) over the card's (28, 28, 33).
constexpr Rgb kOnAirFill{38, 76, 44};
constexpr Rgb kCardFill{28, 28, 33};

// Started with KESTRANE_EIBI_URL at the test's own server.
std::unique_ptr<Program> program_with_schedule_at(const XServer& x, const fs::path& work,
                                                  const std::string& url) {
    setenv("KESTRANE_EIBI_URL", url.c_str(), 1);
    auto program = std::make_unique<Program>(x, work);
    unsetenv("KESTRANE_EIBI_URL");
    return program;
}

// Clicks the EIBI tab and waits until it is drawn (the download button's area
// changes), however long the frame takes.
bool open_eibi_tab(const Program& program) {
    const auto before = program.screenshot();
    if (!before) return false;
    program.click(kEibiTab[0], kEibiTab[1]);
    return wait_until(30s, [&] {
        const auto now = program.screenshot();
        if (!now || now->width != before->width || now->height != before->height) return false;
        for (int y = kDownloadButton[1] - 8; y < kDownloadButton[1] + 8; ++y)
            for (int x = kDownloadButton[0] - 30; x < kDownloadButton[0] + 30; ++x)
                if (!(now->at(x, y) == before->at(x, y))) return true;
        return false;
    });
}

TEST_F(RealWindow, DownloadsTheScheduleAndShowsTheStationsNearTheFrequency) {
    const fs::path work = folder("eibi");
    std::ifstream schedule(fs::path(KESTRANE_TEST_DATA) / "eibi" / "sked-a25.csv", std::ios::binary);
    kestrane::test_support::HttpServer server(kestrane::test_support::HttpServer::Reply::Body,
                                              std::string(std::istreambuf_iterator<char>(schedule), {}));
    // 6150 kHz: "Rádio Saturno" is on the air all day, and other stations are near.
    store_setting(work, "frequency_a", "6150000");
    auto program = program_with_schedule_at(*x_, work, server.url());
    ASSERT_TRUE(program->shown(60s)) << program->log();

    ASSERT_TRUE(open_eibi_tab(*program)) << "the EIBI tab did not open";
    program->click(kDownloadButton[0], kDownloadButton[1]);
    ASSERT_TRUE(wait_until(180s, [&] { return eibi_rows(work / "memories.db") == 9750; }))
        << "rows: " << eibi_rows(work / "memories.db") << "\n"
        << program->log();
    EXPECT_EQ(server.requests(), 1);

    // The lists follow the new schedule at once, without a search or a tuning step:
    // the card holds the on-air station.
    program->pointer_to(650, 800);
    std::optional<Image> image;
    const bool filled = wait_until(30s, [&] {
        image = program->screenshot();
        return image &&
               image->count(kOnAirFill, kCardArea[0], kCardArea[1], kCardArea[2], kCardArea[3]) > 2000;
    });
    ASSERT_TRUE(image);
    const fs::path shot = folder_ / "stations_card.ppm";
    fs::copy_file(folder_ / "eibi" / "window.ppm", shot, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(filled) << "no on-air row in the card; screenshot " << shot;
    int text = 0;
    for (int y = kTabRows[1]; y < kTabRows[3]; ++y)
        for (int x = kTabRows[0]; x < kTabRows[2]; ++x) text += !(image->at(x, y) == kCardFill);
    EXPECT_GT(text, 3000) << "the EIBI tab shows no rows";

    ASSERT_EQ(kill(program->pid(), SIGTERM), 0);
    const auto status = program->wait_exit(60s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << program->log();
}

TEST_F(RealWindow, QuittingDuringADownloadNeitherHangsNorLosesTheSettings) {
    const fs::path work = folder("eibi-quit");
    kestrane::test_support::HttpServer server(kestrane::test_support::HttpServer::Reply::Silent);
    store_setting(work, "frequency_a", "7100000");
    auto program = program_with_schedule_at(*x_, work, server.url());
    ASSERT_TRUE(program->shown(60s)) << program->log();
    ASSERT_TRUE(open_eibi_tab(*program)) << "the EIBI tab did not open";
    program->click(kDownloadButton[0], kDownloadButton[1]);
    ASSERT_TRUE(wait_until(30s, [&] { return server.requests() == 1; })) << "no download started";

    ASSERT_EQ(kill(program->pid(), SIGTERM), 0);
    const auto status = program->wait_exit(60s);
    ASSERT_TRUE(status) << "still running with its download";
    EXPECT_EQ(*status, 0) << program->log();
    EXPECT_EQ(stored_setting(work / "memories.db", "frequency_a"), "7100000");
    EXPECT_EQ(eibi_rows(work / "memories.db"), 0);
}

// The scope window where it first opens: its stream button, and the waterfall
// image (475 x 100 scaled into the window's 479-point width).
constexpr int kStreamButtonX = 867, kStreamButtonY = 377;
constexpr int kWaterfallLeft = 793, kWaterfallRight = 1272, kWaterfallTop = 592, kWaterfallBottom = 693;

// How much of the waterfall image is drawn in the default palette's colours (at
// threshold 25, contrast 1), allowing for the texture's linear filtering; the
// centre marker's column is left out.
struct WaterfallLook {
    double in_palette = 0, not_black = 0;
    std::size_t distinct = 0;
};
WaterfallLook look_at_waterfall(const Image& image) {
    std::vector<Rgb> palette;
    for (int v = 0; v < 256; ++v) {
        const kestrane::Rgba c =
            kestrane::level_colour(kestrane::WaterfallPalette::Rainbow,
                                   kestrane::amplitude_level(static_cast<std::uint8_t>(v), 25.0f, 1.0f));
        palette.push_back({c.r, c.g, c.b});
    }
    const int centre = (kWaterfallLeft + kWaterfallRight) / 2;
    std::size_t pixels = 0, near = 0, lit = 0;
    std::vector<Rgb> seen;
    for (int y = kWaterfallTop + 3; y < kWaterfallBottom - 3; ++y)
        for (int x = kWaterfallLeft + 2; x < kWaterfallRight - 2; ++x) {
            if (std::abs(x - centre) <= 4) continue;
            const Rgb c = image.at(x, y);
            ++pixels;
            lit += !(c == Rgb{0, 0, 0});
            int best = 1 << 30;
            for (const Rgb& p : palette)
                best = std::min(best, (c.r - p.r) * (c.r - p.r) + (c.g - p.g) * (c.g - p.g) +
                                          (c.b - p.b) * (c.b - p.b));
            near += best <= 15 * 15;
            if (seen.size() < 1000 && std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        }
    return {static_cast<double>(near) / pixels, static_cast<double>(lit) / pixels, seen.size()};
}

bool looks_like_the_sweeps(const WaterfallLook& look) {
    return look.in_palette > 0.97 && look.not_black > 0.05 && look.distinct >= 50;
}

std::ostream& operator<<(std::ostream& out, const WaterfallLook& look) {
    return out << look.in_palette * 100 << " % in the palette, " << look.not_black * 100 << " % not black, "
               << look.distinct << " colours";
}

TEST_F(RealWindow, TheScopeStreamsTunesByAClickAndKeepsItsWaterfallAcrossARestart) {
    const fs::path work = folder("scope");
    Radio radio;
    ASSERT_TRUE(radio.started()) << radio.failure();
    store_port(work, radio.device());
    store_setting(work, "scope_show_window", "1");
    {
        Program program(*x_, work);
        ASSERT_TRUE(program.shown(60s)) << program.log();
        ASSERT_NO_FATAL_FAILURE(connect_and_point(program, radio));
        EXPECT_EQ(radio.state()["scope_out"], "0");

        program.click(kStreamButtonX, kStreamButtonY);
        ASSERT_TRUE(wait_until(20s, [&] { return radio.state()["scope_out"] == "1"; }))
            << "the stream stayed off";
        program.pointer_to(650, 700);
        // A hundred sweeps fill the picture down to its last row.
        std::optional<Image> shot;
        WaterfallLook look;
        const bool filled = wait_until(60s, [&] {
            shot = program.screenshot();
            if (!shot) return false;
            look = look_at_waterfall(*shot);
            const bool bottom_lit = shot->count(Rgb{0, 0, 0}, kWaterfallLeft + 2, kWaterfallBottom - 4,
                                                kWaterfallRight - 2, kWaterfallBottom - 3) < 400;
            return looks_like_the_sweeps(look) && bottom_lit;
        });
        EXPECT_TRUE(filled) << look;
        if (shot) std::printf("streaming: %s\n", (std::ostringstream() << look).str().c_str());

        // 30 % across the image: the frequency less 20 % of the 50 kHz span, in whole kHz.
        program.click(kWaterfallLeft + (kWaterfallRight - kWaterfallLeft) * 3 / 10,
                      (kWaterfallTop + kWaterfallBottom) / 2);
        EXPECT_TRUE(wait_until(20s, [&] { return radio.state()["freq_a"] == "14064000"; }))
            << "the radio is on " << radio.state()["freq_a"];
        program.pointer_to(650, 700);

        ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
        const auto status = program.wait_exit(60s);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0) << program.log();
    }
    EXPECT_EQ(fs::file_size(work / "waterfall_history.bin"), 47500u);
    EXPECT_EQ(stored_setting(work / "memories.db", "scope_enabled"), "1");

    // Started again and not connected: the saved rows are the picture before any line arrives.
    const auto rows_before = radio.frames().size();
    Program again(*x_, work);
    ASSERT_TRUE(again.shown(60s)) << again.log();
    WaterfallLook look;
    EXPECT_TRUE(wait_until(30s, [&] {
        const auto shot = again.screenshot();
        return shot && looks_like_the_sweeps(look = look_at_waterfall(*shot));
    })) << look;
    std::printf("after the restart: %s\n", (std::ostringstream() << look).str().c_str());
    EXPECT_EQ(radio.frames().size(), rows_before) << "it was not to connect";
    ASSERT_EQ(kill(again.pid(), SIGTERM), 0);
    EXPECT_EQ(again.wait_exit(60s), 0);
}

// The brightest pixel of the columns around `centre` on row y.
Rgb brightest(const Image& image, int centre, int y) {
    Rgb best{0, 0, 0};
    for (int x = centre - 3; x <= centre + 3; ++x) {
        const Rgb c = image.at(x, y);
        if (c.r + c.g + c.b > best.r + best.g + best.b) best = c;
    }
    return best;
}

bool about(Rgb seen, Rgb wanted) {
    return std::abs(seen.r - wanted.r) <= 8 && std::abs(seen.g - wanted.g) <= 8 &&
           std::abs(seen.b - wanted.b) <= 8;
}

TEST_F(RealWindow, TheScopesCentreMarkersShowTheirYellow) {
    const fs::path work = folder("markers");
    store_setting(work, "scope_show_window", "1");
    Program program(*x_, work);
    ASSERT_TRUE(program.shown(60s)) << program.log();
    program.pointer_to(650, 800);
    const int centre = (kWaterfallLeft + kWaterfallRight) / 2;
    std::optional<Image> shot;
    // The waterfall is black before any line: the marker is (168, 155, 35, 100) premultiplied over black.
    const Rgb on_black{168, 155, 35};
    const bool drawn = wait_until(30s, [&] {
        shot = program.screenshot();
        return shot && about(brightest(*shot, centre, (kWaterfallTop + kWaterfallBottom) / 2), on_black);
    });
    const fs::path kept = folder_ / "markers.ppm";
    if (shot) fs::copy_file(work / "window.ppm", kept, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(drawn) << "the waterfall's marker is "
                       << brightest(*shot, centre, (kWaterfallTop + kWaterfallBottom) / 2) << "; screenshot "
                       << kept;
    int rows = 0, right = 0;
    for (int y = kWaterfallTop + 2; y < kWaterfallBottom - 2; ++y) {
        ++rows;
        right += about(brightest(*shot, centre, y), on_black);
    }
    EXPECT_EQ(right, rows) << "from the image's top edge to its bottom";
    // The spectrum plot's marker, (182, 168, 39, 120) over the plot's (10, 12, 10) ground.
    const Rgb on_plot{182 + 10 * 135 / 255, 168 + 12 * 135 / 255, 39 + 10 * 135 / 255};
    int plot_rows = 0, plot_right = 0;
    for (int y = kWaterfallTop - 160; y < kWaterfallTop; ++y) {
        if (!(shot->at(centre - 20, y) == Rgb{10, 12, 10})) continue;
        ++plot_rows;
        plot_right += about(brightest(*shot, centre, y), on_plot);
    }
    EXPECT_GT(plot_rows, 40) << "no spectrum plot found above the waterfall; screenshot " << kept;
    EXPECT_GE(plot_right, plot_rows - 2) << "the plot's marker; screenshot " << kept;
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    EXPECT_EQ(program.wait_exit(60s), 0);
}

TEST(NoDisplay, TheProgramStopsWithTheReasonAndTouchesNothing) {
    std::string pattern = (fs::temp_directory_path() / "kestrane-nodisplay-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path work = pattern;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(work.c_str()) != 0) _exit(126);
        const int log = open("kestrane.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) dup2(log, STDERR_FILENO);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execl(KESTRANE_APP_PATH, KESTRANE_APP_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(work / "kestrane.log");
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(log.find("Kestrane : "), std::string::npos) << log;
    // Start-up never ran: no database was created, so nothing stored could be overwritten.
    EXPECT_FALSE(fs::exists(work / "memories.db"));
    fs::remove_all(work);
}

// Another program locking everyone out of memories.db when the program starts:
// the wait for it is bounded (not the minute and a half of a wait per statement),
// the panel then runs on the defaults with the reason in red in its status line,
// and the stored settings are as they were after the exit.
TEST_F(RealWindow, ADatabaseLockedAtStartIsWaitedForBrieflyAndLeftAsItWas) {
    const fs::path work = folder("locked");
    store_setting(work, "af_gain", "33");
    store_setting(work, "frequency_a", "7100000");
    kestrane::test_support::SqliteShellLock lock((work / "memories.db").c_str(),
                                                 kestrane::test_support::ShellHold::Exclusive);
    ASSERT_TRUE(lock.held());
    const auto began = std::chrono::steady_clock::now();
    Program program(*x_, work);
    ASSERT_TRUE(program.shown(60s)) << program.log();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 45s) << "the start waited on the database";
    // Red text (smoothed: reddish pixels) in the status line.
    const auto reddish = [](const Image& image) {
        int n = 0;
        for (int y = image.height - 22; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const Rgb c = image.at(x, y);
                n += c.r >= 100 && c.r - c.b >= 40;
            }
        return n;
    };
    ASSERT_TRUE(wait_until(30s, [&] {
        const auto image = program.screenshot();
        return image && reddish(*image) > 200;
    })) << "no reason in the status line";

    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    const auto status = program.wait_exit(60s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << program.log();
    EXPECT_NE(program.log().find("n'ont pas pu être lus au démarrage"), std::string::npos) << program.log();
    lock.release();
    EXPECT_EQ(stored_setting(work / "memories.db", "af_gain"), "33");
    EXPECT_EQ(stored_setting(work / "memories.db", "frequency_a"), "7100000");
}

} // namespace
