// The names on the spectrum, gathered from a real memories.db: the stations on
// the air and the memories within the range shown, read again only when the
// range, the minute or a table changes; a click tunes as the station rows do.
#include "database/database.h"
#include "database/eibi.h"
#include "gui/app/scope_names.h"
#include "helpers/panels_probe.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrane {
namespace {

using namespace std::chrono;

system_clock::time_point utc(int hour, int minute) {
    return sys_days{year{2026} / 12 / 16} + hours(hour) + minutes(minute);
}

float six_per_byte(std::string_view text) {
    return 6.0f * static_cast<float>(text.size());
}

const char* const kSchedule =
    "kHz:75;Time(UTC):93;Days:59;ITU:49;Station:201;Lng:49;Target:62;Remarks:135;P:35;"
    "Start:60;Stop:60;\n"
    "6070;0000-2400;;D;Radio X;G;D;;;;\n"
    "6070;0000-2400;;D;Radio X;G;Eu;;;;\n" // the same broadcast for another target
    "6075;1200-1300;;D;Noon Service;E;;;;;\n"
    "6094;0900-1100;;D;Edge Radio;;NAm;;;;\n"
    "6100;0000-2400;;D;Too Far;F;Af;;;;\n";

std::vector<std::string> names_of(const AppState& app) {
    std::vector<std::string> names;
    for (const ScopeName& e : app.scope_names.entries) names.push_back((e.memory ? "M " : "S ") + e.name);
    return names;
}

class ScopeNamesTest : public ::testing::Test {
  protected:
    test_support::TempFolder dir;
    AppState app = test_support::quiet_app();

    void SetUp() override {
        app.memories = init_and_load_memories(); // the presets: "Channel 292 Allemagne" at 6 070 kHz
        ASSERT_TRUE(import_eibi(kSchedule).committed);
        app.radio.active().hz = app.radio.vfo[0].hz = 6070000; // ±25 kHz: 6 045 to 6 095 kHz
    }
    bool refresh(system_clock::time_point now, float width = 480.0f) {
        return refresh_scope_names(app, now, width, six_per_byte);
    }
};

TEST_F(ScopeNamesTest, StationsOnTheAirAndMemoriesWithinTheRangeShown) {
    EXPECT_TRUE(refresh(utc(10, 30)));
    EXPECT_EQ(names_of(app), (std::vector<std::string>{"M Channel 292 Allemagne (Musique/DX)", "S Radio X",
                                                       "S Edge Radio"}));
    const ScopeName& station = app.scope_names.entries[1];
    EXPECT_EQ(station.frequency, 6070000u);
    EXPECT_EQ(station.time, "0000-2400");
    EXPECT_EQ(name_details(station),
              (std::vector<std::string>{"Radio X", "6070 kHz   0000-2400 UTC", "Langue : G   Cible : D"}));
    EXPECT_EQ(name_details(app.scope_names.entries[2])[2], "Langue : -   Cible : NAm");
    EXPECT_EQ(name_details(app.scope_names.entries[0]),
              (std::vector<std::string>{"Channel 292 Allemagne (Musique/DX)", "6070 kHz   AM",
                                        "Catégorie : 📻 RADIODIFFUSION (SWL)"}));
    EXPECT_EQ(app.scope_names.placed.size(), 3u);

    // The radio's own range: a fixed range from the sweeps moves the window.
    app.scope.axis = ScopeAxis{ScopeMode::Fixed, 6072000, 6100000, false};
    refresh(utc(10, 30));
    EXPECT_EQ(names_of(app), (std::vector<std::string>{"S Edge Radio", "S Too Far"}));

    // Each checkbox leaves its kind out.
    app.scope.axis.reset();
    app.scope.station_names = false;
    refresh(utc(10, 30));
    EXPECT_EQ(names_of(app), (std::vector<std::string>{"M Channel 292 Allemagne (Musique/DX)"}));
    app.scope.station_names = true;
    app.scope.memory_names = false;
    refresh(utc(10, 30));
    EXPECT_EQ(names_of(app), (std::vector<std::string>{"S Radio X", "S Edge Radio"}));
}

TEST_F(ScopeNamesTest, TheScheduleIsReadAgainOnlyWhenTheRangeTheMinuteOrATableChanges) {
    refresh(utc(11, 59));
    const auto before = names_of(app);
    // The table changes behind the window's back: the same inputs do not read it again.
    ASSERT_TRUE(import_eibi(std::string(kSchedule) + "6080;0000-2400;;D;New One;E;;;;;\n").committed);
    EXPECT_FALSE(refresh(utc(11, 59)));
    EXPECT_EQ(names_of(app), before);
    EXPECT_FALSE(refresh(utc(11, 59) + seconds(30))); // the same minute

    // The next minute: on the air by then, and the new row is read.
    EXPECT_TRUE(refresh(utc(12, 0)));
    EXPECT_EQ(names_of(app), (std::vector<std::string>{"M Channel 292 Allemagne (Musique/DX)", "S Radio X",
                                                       "S Noon Service", "S New One"}));

    // A table read anew (a download, an import) is read again at once.
    ASSERT_TRUE(import_eibi(kSchedule).committed);
    EXPECT_FALSE(refresh(utc(12, 0)));
    ++app.eibi_revision;
    EXPECT_TRUE(refresh(utc(12, 0)));
    EXPECT_EQ(names_of(app).size(), 3u);
    // So is the memory list, and a tuning step moves the range.
    app.memories.clear();
    ++app.memories_revision;
    EXPECT_TRUE(refresh(utc(12, 0)));
    EXPECT_EQ(names_of(app).size(), 2u);
    app.radio.active().hz = 6071000;
    EXPECT_TRUE(refresh(utc(12, 0)));

    // Another width lays the same names out again without reading anything.
    EXPECT_FALSE(refresh(utc(12, 0)));
    EXPECT_TRUE(refresh(utc(12, 0), 300.0f));
    EXPECT_FLOAT_EQ(app.scope_names.laid_out_for->width, 300.0f);
}

TEST_F(ScopeNamesTest, AClickTunesAStationInAmAndRecallsAMemory) {
    test_support::CommandProbe probe(app);
    app.radio.active().mode = app.radio.vfo[0].mode = Mode::Usb;
    ScopeName station;
    station.frequency = 6075000;
    station.name = "Noon Service";
    tune_to_name(app, station);
    EXPECT_EQ(app.radio.active().hz, 6075000u);
    EXPECT_EQ(app.radio.active().mode, Mode::Am);
    EXPECT_TRUE(test_support::stamped(app));
    const auto sent = probe.drain();
    EXPECT_NE(std::find(sent.begin(), sent.end(), RadioCommand{cmd::SetFrequency{6075000}}), sent.end());

    ScopeName memory;
    memory.memory = true;
    memory.frequency = 5505000;
    memory.mode = Mode::Usb;
    memory.preamp = 2;
    tune_to_name(app, memory);
    EXPECT_EQ(app.radio.active().hz, 5505000u);
    EXPECT_EQ(app.radio.active().mode, Mode::Usb);
    EXPECT_EQ(app.radio.preamp, 2);
}

} // namespace
} // namespace kestrane
