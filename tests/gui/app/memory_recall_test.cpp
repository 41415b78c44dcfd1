// recall_memory on the application record: the active VFO, no clamping, and
// the four commands even when nothing changes.
#include "gui/app/memory_recall.h"
#include "helpers/eibi_lists_marker.h"
#include "helpers/panels_probe.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

const std::vector<RadioCommand> kRecalled = {
    cmd::SetFrequency{7074000},
    cmd::SetMode{static_cast<std::uint8_t>(Mode::Lsb), 3},
    cmd::SetDataMode{true},
    cmd::SetPreamp{2},
};

TEST(RecallMemory, SetsTheActiveVfoAndSendsFrequencyModeDataAndPreampInOrder) {
    for (std::uint8_t vfo : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(vfo));
        AppState app = test_support::quiet_app();
        app.active_vfo = vfo;
        test_support::CommandProbe probe(app);
        test_support::mark_eibi_lists(app);

        recall_memory(app, 7074000, Mode::Lsb, true, 3, 2);
        EXPECT_EQ(probe.drain(), kRecalled);
        EXPECT_TRUE(test_support::stamped(app));
        EXPECT_TRUE(test_support::eibi_lists_refreshed(app));
        EXPECT_EQ(app.frequency, 7074000u);
        EXPECT_EQ(app.mode, Mode::Lsb);
        EXPECT_TRUE(app.is_data_mode);
        EXPECT_EQ(app.filter, 3);
        EXPECT_EQ(app.preamp, 2);
        // The active VFO takes the memory; the other keeps its own settings.
        const bool a = vfo == 0;
        EXPECT_EQ(a ? app.frequency_a : app.frequency_b, 7074000u);
        EXPECT_EQ(a ? app.mode_a : app.mode_b, Mode::Lsb);
        EXPECT_EQ(a ? app.filter_a : app.filter_b, 3);
        EXPECT_TRUE(a ? app.is_data_mode_a : app.is_data_mode_b);
        EXPECT_EQ(a ? app.frequency_b : app.frequency_a, 14074000u);
        EXPECT_EQ(a ? app.mode_b : app.mode_a, Mode::Usb);
        EXPECT_EQ(a ? app.filter_b : app.filter_a, 1);
        EXPECT_FALSE(a ? app.is_data_mode_b : app.is_data_mode_a);

        // The same memory again: every command is sent again.
        recall_memory(app, 7074000, Mode::Lsb, true, 3, 2);
        EXPECT_EQ(probe.drain(), kRecalled);
    }
}

TEST(RecallMemory, TakesTheFrequencyUnclampedAndSendsNothingWhileDisconnected) {
    for (std::uint64_t hz : {0ull, 10ull, 80000000ull, 9223372036854775807ull}) {
        AppState app = test_support::quiet_app();
        recall_memory(app, hz, Mode::Fm, false, 1, 0);
        EXPECT_EQ(app.frequency, hz);
        EXPECT_EQ(app.frequency_a, hz);
        EXPECT_EQ(app.mode, Mode::Fm);
        EXPECT_TRUE(test_support::stamped(app));
        EXPECT_FALSE(app.link.command_sender);
    }
}

} // namespace
} // namespace kestrane
