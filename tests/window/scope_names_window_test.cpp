// The scope's names in the real window: the simulated radio streaming, the real
// EiBi schedule loaded, tuned where several stations are on the air now. The
// screenshot is kept beside the test for a look; a click on a name tunes there.
#include "database/database.h"
#include "database/eibi.h"
#include "helpers/program_window.h"
#include "support/windows1252.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace kestrane::test_support::window;
using kestrane::test_support::shell;
using kestrane::test_support::wait_until;
using kestrane::test_support::XServer;

// The scope window where it first opens (as the other window tests find it).
constexpr int kStreamButtonX = 867, kStreamButtonY = 377;
constexpr int kContentLeft = 793, kContentRight = 1272;
// The names' green (0, 255, 0), blended at the glyphs' edges.
bool station_green(Rgb c) {
    return c.g >= 200 && c.r <= 60 && c.b <= 60;
}

int green_pixels(const Image& image) {
    int n = 0;
    for (int y = kStreamButtonY + 20; y < 700 && y < image.height; ++y)
        for (int x = kContentLeft; x < kContentRight && x < image.width; ++x)
            n += station_green(image.at(x, y));
    return n;
}

struct OnAir {
    std::set<std::uint64_t> frequencies; // of the stations on the air within ±25 kHz
    std::uint64_t tuned = 0;
};

// The whole kHz next to the frequency with the most other frequencies on the air
// within ±20 kHz of it, at the UTC time of the run. Frequencies, not stations:
// at some hours a hundred coast stations share 2182 kHz, one place to click.
OnAir busiest_place() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::set<std::uint64_t> on_air;
    for (const kestrane::EibiStation& s : kestrane::stations_between(2000000, 26100000))
        if (kestrane::is_on_air(s.time, utc.tm_hour, utc.tm_min)) on_air.insert(s.frequency);
    OnAir best;
    std::size_t most = 0;
    for (std::uint64_t f : on_air) {
        std::size_t n = 0;
        for (std::uint64_t g : on_air) n += g + 20000 >= f && g <= f + 20000;
        if (n > most) {
            most = n;
            best.tuned = f / 1000 * 1000 + 1000;
        }
    }
    for (std::uint64_t g : on_air)
        if (g + 25000 >= best.tuned && g <= best.tuned + 25000) best.frequencies.insert(g);
    return best;
}

class ScopeNamesWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            ASSERT_FALSE(shell(std::string("command -v ") + tool).empty()) << tool << " is not installed";
        std::string pattern = (fs::temp_directory_path() / "kestrane-names-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        work_ = pattern;
        x_.emplace();
        ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
    }
    void TearDown() override {
        x_.reset();
        if (!HasFailure()) fs::remove_all(work_);
    }
    fs::path work_;
    std::optional<XServer> x_;
};

TEST_F(ScopeNamesWindow, StationsOnTheAirAreNamedOnTheSpectrumAndAClickTunesThere) {
    // The real schedule in the program's memories.db, as a download leaves it.
    std::ifstream file(fs::path(KESTRANE_TEST_DATA) / "eibi" / "sked-a25.csv", std::ios::binary);
    ASSERT_TRUE(file) << "missing schedule";
    std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const fs::path previous = fs::current_path();
    fs::current_path(work_);
    kestrane::init_and_load_memories();
    ASSERT_TRUE(kestrane::import_eibi(kestrane::schedule_text_to_utf8(body)).committed);
    const OnAir place = busiest_place();
    fs::current_path(previous);
    ASSERT_GE(place.frequencies.size(), 3u) << "fewer than three frequencies on the air anywhere now";
    std::printf("tuned to %llu Hz, %zu frequencies on the air within ±25 kHz\n",
                static_cast<unsigned long long>(place.tuned), place.frequencies.size());

    Radio radio;
    ASSERT_TRUE(radio.started()) << radio.failure();
    store_setting(work_, "port_name", radio.device());
    for (const char* key : {"frequency", "frequency_a"})
        store_setting(work_, key, std::to_string(place.tuned));
    store_setting(work_, "scope_show_window", "1");
    store_setting(work_, "connect_pushes_settings", "1"); // the radio tuned as stored
    Program program(*x_, work_);
    ASSERT_TRUE(program.shown(60s)) << program.log();
    ASSERT_NO_FATAL_FAILURE(connect_and_point(program, radio));
    ASSERT_TRUE(wait_until(20s, [&] { return radio.state()["freq_a"] == std::to_string(place.tuned); }));
    program.click(kStreamButtonX, kStreamButtonY);
    ASSERT_TRUE(wait_until(20s, [&] { return radio.state()["scope_out"] == "1"; }))
        << "the stream stayed off";
    program.pointer_to(650, 800);

    // Green names above the spectrum; the screenshot kept for a look.
    std::optional<Image> shot;
    const bool named = wait_until(60s, [&] {
        shot = program.screenshot();
        return shot && green_pixels(*shot) > 40;
    });
    const fs::path kept = fs::current_path() / "scope_names.ppm";
    if (shot) fs::copy_file(work_ / "window.ppm", kept, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(named) << "no station name on the spectrum; screenshot " << kept;
    std::printf("screenshot: %s\n", kept.c_str());

    // A click on the first green pixel of a name: the radio goes to that station, in AM.
    int x = -1, y = -1;
    for (int row = kStreamButtonY + 20; row < 700 && x < 0; ++row)
        for (int col = kContentLeft; col < kContentRight; ++col)
            if (station_green(shot->at(col, row))) {
                x = col;
                y = row;
                break;
            }
    ASSERT_GE(x, 0);
    program.click(x, y);
    std::string tuned;
    EXPECT_TRUE(wait_until(20s,
                           [&] {
                               tuned = radio.state()["freq_a"];
                               return tuned != std::to_string(place.tuned);
                           }))
        << "the radio stayed on " << tuned;
    EXPECT_TRUE(place.frequencies.count(std::stoull(tuned))) << tuned << " is no station on the air";
    // The mode follows the frequency in a second command.
    EXPECT_TRUE(wait_until(20s, [&] { return radio.state()["mode_a"] == "AM"; }))
        << "the radio is in " << radio.state()["mode_a"];

    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    const auto status = program.wait_exit(60s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << program.log();
    EXPECT_EQ(stored_setting(work_ / "memories.db", "scope_station_names"), "1");
    EXPECT_EQ(stored_setting(work_ / "memories.db", "scope_memory_names"), "1");
}

} // namespace
