// recall_memory on the application record: the active VFO, the four commands
// even when nothing changes, and a memory the radio cannot take refused.
#include "gui/app/memory_recall.h"
#include "helpers/eibi_lists_marker.h"
#include "helpers/panels_probe.h"
#include "radio/frequency_range.h"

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

TEST(RecallMemory, SendsNothingWhileDisconnected) {
    AppState app = test_support::quiet_app();
    EXPECT_TRUE(recall_memory(app, 50000000, Mode::Fm, false, 1, 0));
    EXPECT_EQ(app.radio.active().hz, 50000000u);
    EXPECT_EQ(app.radio.vfo[0].hz, 50000000u);
    EXPECT_EQ(app.radio.active().mode, Mode::Fm);
    EXPECT_TRUE(test_support::stamped(app));
    EXPECT_FALSE(app.link.command_sender);
}

// A memory the radio cannot take (stored by another program, or before the
// import checked its rows) is refused with a text: nothing changes, nothing is sent.
TEST(RecallMemory, RefusesValuesTheRadioCannotTake) {
    const struct {
        std::uint64_t hz;
        std::uint8_t filter, preamp;
    } cases[] = {
        {0, 1, 0},       {29999, 1, 0},   {74800001, 1, 0},  {9223372036854775807ull, 1, 0},
        {7074000, 0, 0}, {7074000, 4, 0}, {7074000, 255, 0}, {7074000, 1, 3},
        {7074000, 1, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hz) + " " + std::to_string(c.filter) + " " + std::to_string(c.preamp));
        AppState app = test_support::quiet_app();
        test_support::CommandProbe probe(app);
        test_support::mark_eibi_lists(app);
        EXPECT_FALSE(recall_memory(app, c.hz, Mode::Lsb, true, c.filter, c.preamp));
        EXPECT_EQ(app.status_line, kRecallRefused);
        EXPECT_TRUE(probe.drain().empty());
        EXPECT_EQ(app.radio.active().hz, 14074000u);
        EXPECT_EQ(app.radio.vfo[0].hz, 14074000u);
        EXPECT_EQ(app.radio.active().mode, Mode::Usb);
        EXPECT_EQ(app.radio.active().filter, 1);
        EXPECT_FALSE(test_support::stamped(app));
        EXPECT_FALSE(test_support::eibi_lists_refreshed(app));
    }
    // The edges of the range are the radio's.
    for (std::uint64_t hz : {kMinFrequency, kMaxFrequency}) {
        AppState app = test_support::quiet_app();
        EXPECT_TRUE(recall_memory(app, hz, Mode::Am, false, 3, 2));
        EXPECT_EQ(app.radio.active().hz, hz);
    }
}

} // namespace
} // namespace kestrane
