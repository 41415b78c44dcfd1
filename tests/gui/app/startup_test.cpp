/*
 * Checks start_up against a temp folder: an empty folder gets a new memories.db, the default
 * settings, a blank waterfall picture and a fresh run state. Other tests store settings with
 * save_settings before start_up and check that they are read back, including VFO B as active,
 * unusable waterfall sizes and a stored port. The default port depends on the machine's serial
 * ports, so the expected name is worked out the same way as start_up's rule.
 */
#include "database/database.h"
#include "gui/app/startup.h"
#include "helpers/temp_folder.h"
#include "system/serial_port_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace kestrane {
namespace {

using test_support::TempFolder;

// The first listed port, or "COM3" when the listing fails (value_or) or finds none.
std::string expected_port_default() {
    const auto ports = list_serial_ports().value_or(std::vector<std::string>{});
    return ports.empty() ? "COM3" : ports.front();
}

TEST(StartUp, EmptyFolderGivesTheDefaults) {
    TempFolder dir;
    AppState app;
    app.radio.active_vfo = 1; // start_up must not trust what the record held before
    app.radio.af_gain = 1;
    // Runs in the current folder, which TempFolder has made empty.
    start_up(app);

    EXPECT_TRUE(std::filesystem::exists("memories.db"));
    EXPECT_EQ(app.radio.vfo[0].hz, 14074000u);
    EXPECT_EQ(app.radio.vfo[1].hz, 14074000u);
    EXPECT_EQ(app.radio.active().hz, 14074000u);
    for (Mode m : {app.radio.active().mode, app.radio.vfo[0].mode, app.radio.vfo[1].mode})
        EXPECT_EQ(m, Mode::Usb);
    for (auto f : {app.radio.active().filter, app.radio.vfo[0].filter, app.radio.vfo[1].filter})
        EXPECT_EQ(f, 1);
    for (bool d : {app.radio.active().data, app.radio.vfo[0].data, app.radio.vfo[1].data}) EXPECT_FALSE(d);
    EXPECT_EQ(app.radio.active_vfo, 0);
    EXPECT_EQ(app.vfo_step, 10u);
    EXPECT_EQ(app.radio.af_gain, 60);
    EXPECT_EQ(app.radio.rf_gain, 255);
    EXPECT_EQ(app.radio.squelch, 0);
    EXPECT_EQ(app.radio.mic_gain, 128);
    EXPECT_EQ(app.radio.rf_power, 255);
    EXPECT_EQ(app.radio.comp_level, 128);
    EXPECT_EQ(app.radio.monitor_level, 128);
    EXPECT_EQ(app.radio.preamp, 0);
    EXPECT_EQ(app.radio.agc, 2);
    for (bool on :
         {app.radio.attenuator, app.radio.tuner, app.radio.noise_blanker, app.radio.noise_reduction})
        EXPECT_FALSE(on);
    EXPECT_EQ(app.radio.noise_blanker_level, 128);
    EXPECT_EQ(app.radio.noise_reduction_level, 128);
    EXPECT_EQ(app.radio.usb_rx_level, 128);
    EXPECT_EQ(app.radio.usb_tx_level, 128);
    EXPECT_EQ(app.scope.span, 50000u);
    EXPECT_FLOAT_EQ(app.scope.waterfall_offset, 25.0f);
    EXPECT_FLOAT_EQ(app.scope.waterfall_gain, 1.0f);
    EXPECT_EQ(app.scope.waterfall_palette, 0);
    EXPECT_EQ(app.scope.waterfall_width, 475u);
    EXPECT_EQ(app.scope.waterfall_height, 100u);
    EXPECT_FALSE(app.scope.show_window);
    EXPECT_FALSE(app.scope.enabled);
    EXPECT_FALSE(app.tx_lock);
    EXPECT_FALSE(app.radio.split);
    EXPECT_EQ(app.link.baud_rate, 115200u);
    // Depends on the serial ports found on this machine.
    EXPECT_EQ(app.link.port_name, expected_port_default());

    // The picture: width x height opaque black pixels, a flat spectrum as wide.
    ASSERT_EQ(app.scope.image.size(), 475u * 100u * 4u);
    for (std::size_t i = 0; i < app.scope.image.size(); ++i)
        ASSERT_EQ(app.scope.image[i], i % 4 == 3 ? 255 : 0) << "byte " << i;
    // One spectrum byte per waterfall column.
    EXPECT_EQ(app.scope.spectrum, std::vector<std::uint8_t>(475, 0));

    // The rest of the run starts fresh.
    EXPECT_FALSE(app.link.connected);
    EXPECT_FALSE(app.radio.transmitting);
    EXPECT_FALSE(app.link.command_sender.has_value());
    EXPECT_FALSE(app.link.event_receiver.has_value());
    EXPECT_FALSE(app.show_comm_window || app.show_gains_window || app.show_memories_window ||
                 app.show_csv_window || app.show_wiki_window);
    EXPECT_EQ(app.list_tab, 0);
    EXPECT_EQ(app.status_line, "Prêt (memories.db actif)");
    EXPECT_FALSE(app.memories.empty()) << "the preset memories are seeded";
    EXPECT_FALSE(app.help_text.empty());
    // The start stamps the last user action with the current time.
    EXPECT_LT(Clock::now() - app.last_user_action, std::chrono::seconds(5));
}

TEST(StartUp, ActiveVfoBIsShownWithItsOwnState) {
    TempFolder dir;
    // The database must exist before save_settings can write to it; save_settings returns nullopt
    // when it succeeds.
    ASSERT_FALSE(init_and_load_memories().empty());
    ASSERT_EQ(save_settings({{"active_vfo", "1"},
                             {"frequency_a", "7100000"},
                             {"frequency_b", "21200000"},
                             {"mode_b", "CW"},
                             {"filter_b", "3"},
                             {"is_data_mode_b", "1"}}),
              std::nullopt);
    AppState app;
    start_up(app);
    // VFO B is shown with its own mode, filter and data flag, while VFO A keeps its stored
    // frequency.
    EXPECT_EQ(app.radio.active_vfo, 1);
    EXPECT_EQ(app.radio.active().hz, 21200000u);
    EXPECT_EQ(app.radio.active().mode, Mode::Cw);
    EXPECT_EQ(app.radio.active().filter, 3);
    EXPECT_TRUE(app.radio.active().data);
    EXPECT_EQ(app.radio.vfo[0].hz, 7100000u);
}

TEST(StartUp, UnusableWaterfallSizeStillStarts) {
    // A fresh folder for each width, so each start reads only its own table; both widths are
    // unusable and come with a height far too large.
    for (const char* width : {"0", "99999999999"}) {
        TempFolder dir;
        ASSERT_FALSE(init_and_load_memories().empty());
        ASSERT_EQ(save_settings({{"scope_waterfall_width", width}, {"scope_waterfall_height", "100000000"}}),
                  std::nullopt);
        AppState app;
        start_up(app);
        // Whatever the parse picks, the image and the spectrum are sized from the chosen width and
        // height.
        EXPECT_GT(app.scope.waterfall_width, 0u) << width;
        EXPECT_EQ(app.scope.image.size(), app.scope.waterfall_width * app.scope.waterfall_height * 4)
            << width;
        EXPECT_EQ(app.scope.spectrum.size(), app.scope.waterfall_width) << width;
    }
}

TEST(StartUp, StoredPortIsKeptAndOnlyFrequencyStoredSetsBothVfos) {
    TempFolder dir;
    ASSERT_FALSE(init_and_load_memories().empty());
    ASSERT_EQ(save_settings({{"port_name", "/dev/ttyUSB7"}, {"frequency", "7100000"}, {"baud_rate", "9600"}}),
              std::nullopt);
    AppState app;
    start_up(app);
    // The stored port is kept even when the machine lists ports of its own.
    EXPECT_EQ(app.link.port_name, "/dev/ttyUSB7");
    EXPECT_EQ(app.link.baud_rate, 9600u);
    // With only "frequency" stored, both VFOs start on it.
    EXPECT_EQ(app.radio.vfo[0].hz, 7100000u);
    EXPECT_EQ(app.radio.vfo[1].hz, 7100000u);
    EXPECT_EQ(app.radio.active().hz, 7100000u);
}

} // namespace
} // namespace kestrane
