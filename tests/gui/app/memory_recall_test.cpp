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
        app.radio.active_vfo = vfo;
        test_support::CommandProbe probe(app);
        test_support::mark_eibi_lists(app);

        recall_memory(app, 7074000, Mode::Lsb, true, 3, 2);
        EXPECT_EQ(probe.drain(), kRecalled);
        EXPECT_TRUE(test_support::stamped(app));
        EXPECT_TRUE(test_support::eibi_lists_refreshed(app));
        EXPECT_EQ(app.radio.active().hz, 7074000u);
        EXPECT_EQ(app.radio.active().mode, Mode::Lsb);
        EXPECT_TRUE(app.radio.active().data);
        EXPECT_EQ(app.radio.active().filter, 3);
        EXPECT_EQ(app.radio.preamp, 2);
        // The active VFO takes the memory; the other keeps its own settings.
        const bool a = vfo == 0;
        EXPECT_EQ(a ? app.radio.vfo[0].hz : app.radio.vfo[1].hz, 7074000u);
        EXPECT_EQ(a ? app.radio.vfo[0].mode : app.radio.vfo[1].mode, Mode::Lsb);
        EXPECT_EQ(a ? app.radio.vfo[0].filter : app.radio.vfo[1].filter, 3);
        EXPECT_TRUE(a ? app.radio.vfo[0].data : app.radio.vfo[1].data);
        EXPECT_EQ(a ? app.radio.vfo[1].hz : app.radio.vfo[0].hz, 14074000u);
        EXPECT_EQ(a ? app.radio.vfo[1].mode : app.radio.vfo[0].mode, Mode::Usb);
        EXPECT_EQ(a ? app.radio.vfo[1].filter : app.radio.vfo[0].filter, 1);
        EXPECT_FALSE(a ? app.radio.vfo[1].data : app.radio.vfo[0].data);

        // The same memory again: every command is sent again.
        recall_memory(app, 7074000, Mode::Lsb, true, 3, 2);
        EXPECT_EQ(probe.drain(), kRecalled);
    }
}

TEST(RecallMemory, TakesTheFrequencyUnclampedAndSendsNothingWhileDisconnected) {
    for (std::uint64_t hz : {0ull, 10ull, 80000000ull, 9223372036854775807ull}) {
        AppState app = test_support::quiet_app();
        recall_memory(app, hz, Mode::Fm, false, 1, 0);
        EXPECT_EQ(app.radio.active().hz, hz);
        EXPECT_EQ(app.radio.vfo[0].hz, hz);
        EXPECT_EQ(app.radio.active().mode, Mode::Fm);
        EXPECT_TRUE(test_support::stamped(app));
        EXPECT_FALSE(app.link.command_sender);
    }
}

} // namespace
} // namespace kestrane
