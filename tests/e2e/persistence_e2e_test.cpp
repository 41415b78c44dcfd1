// The settings written at exit are the ones the next start reads.
#include "database/database.h"
#include "gui/app/actions.h"
#include "gui/app/settings.h"
#include "gui/app/startup.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

using test_support::TempFolder;

TEST(Persistence, SettingsWrittenAtExitReadBackAtTheNextStart) {
    TempFolder dir;
    {
        AppState app;
        start_up(app);
        app.link.port_name = "/dev/ttyUSB7";
        app.link.baud_rate = 9600;
        select_vfo(app, 0);
        set_frequency(app, 7100000);
        select_vfo(app, 1);
        set_frequency(app, 21200000);
        app.radio.vfo[1].mode = app.radio.active().mode = Mode::Cw;
        app.radio.vfo[1].filter = app.radio.active().filter = 2;
        app.radio.vfo[1].data = app.radio.active().data = true;
        app.radio.split = true;
        app.vfo_step = 5000;
        app.tx_lock = true;
        app.radio.af_gain = 77;
        app.radio.rf_power = 12;
        app.radio.usb_tx_level = 201;
        app.radio.preamp = 1;
        app.radio.agc = 3;
        app.radio.noise_reduction = true;
        app.radio.noise_reduction_level = 9;
        app.scope.span = 25000;
        app.scope.waterfall_offset = 12.5f;
        app.scope.waterfall_gain = 1.5f;
        app.scope.waterfall_palette = 3;
        app.scope.show_window = true;
        app.scope.enabled = true;
        // Not persisted: a run never starts keyed or with tool windows open.
        app.radio.transmitting = true;
        app.show_gains_window = true;
        shut_down(app);
    }

    // The table as another program would read it.
    const SettingsMap stored = load_settings();
    EXPECT_EQ(stored.size(), kSettingCount);
    const std::pair<const char*, const char*> rows[] = {
        {"frequency", "21200000"},
        {"frequency_a", "7100000"},
        {"frequency_b", "21200000"},
        {"active_vfo", "1"},
        {"mode_b", "CW"},
        {"mode_a", "USB"},
        {"scope_waterfall_offset", "12.5"},
        {"scope_waterfall_gain", "1.5"},
        {"port_name", "/dev/ttyUSB7"},
        {"tx_lock", "1"},
    };
    for (const auto& [key, value] : rows) {
        ASSERT_TRUE(stored.count(key)) << key;
        EXPECT_EQ(stored.at(key), value) << key;
    }

    AppState next;
    start_up(next);
    EXPECT_EQ(next.link.port_name, "/dev/ttyUSB7");
    EXPECT_EQ(next.link.baud_rate, 9600u);
    EXPECT_EQ(next.radio.active_vfo, 1);
    EXPECT_EQ(next.radio.active().hz, 21200000u);
    EXPECT_EQ(next.radio.vfo[0].hz, 7100000u);
    EXPECT_EQ(next.radio.vfo[1].hz, 21200000u);
    EXPECT_EQ(next.radio.active().mode, Mode::Cw);
    EXPECT_EQ(next.radio.vfo[0].mode, Mode::Usb);
    EXPECT_EQ(next.radio.active().filter, 2);
    EXPECT_TRUE(next.radio.active().data);
    EXPECT_FALSE(next.radio.vfo[0].data);
    EXPECT_TRUE(next.radio.split);
    EXPECT_EQ(next.vfo_step, 5000u);
    EXPECT_TRUE(next.tx_lock);
    EXPECT_EQ(next.radio.af_gain, 77);
    EXPECT_EQ(next.radio.rf_power, 12);
    EXPECT_EQ(next.radio.usb_tx_level, 201);
    EXPECT_EQ(next.radio.preamp, 1);
    EXPECT_EQ(next.radio.agc, 3);
    EXPECT_TRUE(next.radio.noise_reduction);
    EXPECT_EQ(next.radio.noise_reduction_level, 9);
    EXPECT_EQ(next.scope.span, 25000u);
    EXPECT_FLOAT_EQ(next.scope.waterfall_offset, 12.5f);
    EXPECT_FLOAT_EQ(next.scope.waterfall_gain, 1.5f);
    EXPECT_EQ(next.scope.waterfall_palette, 3);
    EXPECT_TRUE(next.scope.show_window);
    EXPECT_TRUE(next.scope.enabled);
    EXPECT_FALSE(next.radio.transmitting);
    EXPECT_FALSE(next.show_gains_window);
}

TEST(Persistence, AnExitWithoutChangesKeepsTheDefaults) {
    TempFolder dir;
    {
        AppState app;
        start_up(app);
        shut_down(app);
    }
    AppState next;
    start_up(next);
    AppState fresh;
    EXPECT_EQ(next.radio.active().hz, fresh.radio.active().hz);
    EXPECT_EQ(next.radio.af_gain, fresh.radio.af_gain);
    EXPECT_EQ(next.link.baud_rate, 115200u);
    EXPECT_EQ(next.scope.waterfall_width, 475u);
}

} // namespace
} // namespace kestrane
