/*
 * Tests the frequency, go-to and VFO actions on a quiet app state, checking each effect through
 * probes: the active record and stored VFOs, the user-action stamp, the EiBi list refresh and the
 * commands queued for the radio. set_frequency clamps to 30 000 to 74 800 000 Hz and does nothing
 * at all when the clamped value equals the one held. go_to sends the mode and data flag even when
 * the frequency is unchanged, and select_vfo loads the chosen VFO and queues only the selection.
 */
#include "gui/app/actions.h"
#include "helpers/eibi_lists_probe.h"
#include "helpers/panels_probe.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrane {
namespace {

using Commands = std::vector<RadioCommand>;

TEST(SetFrequency, ClampsStoresStampsSendsAndRefreshes) {
    struct Case {
        std::int64_t asked;
        std::uint64_t stored;
    };
    // Out-of-range requests land on the nearest limit: -5, 0 and 29 999 become 30 000; 74 800 001
    // and 80 000 000 become 74 800 000; values inside the range are stored unchanged.
    const Case cases[] = {
        {-5, 30000},        {0, 30000},           {29999, 30000},       {30000, 30000},
        {7100000, 7100000}, {74800000, 74800000}, {74800001, 74800000}, {80000000, 74800000},
    };
    const test_support::EibiListsProbe lists;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        AppState app = test_support::quiet_app();
        // Both VFOs start at 14 074 000 Hz, so every case is a change and VFO B can be seen to
        // stay put.
        app.radio.active().hz = app.radio.vfo[0].hz = app.radio.vfo[1].hz = 14074000;
        test_support::CommandProbe probe(app);
        // Marking the lists first lets refreshed_for and untouched tell whether the action
        // refreshed them.
        lists.mark(app);
        set_frequency(app, c.asked);
        EXPECT_EQ(app.radio.active().hz, c.stored);
        EXPECT_EQ(app.radio.vfo[0].hz, c.stored);
        EXPECT_EQ(app.radio.vfo[1].hz, 14074000u);
        EXPECT_TRUE(test_support::stamped(app));
        EXPECT_TRUE(lists.refreshed_for(app, c.stored));
        // Exactly one SetFrequency is queued, carrying the clamped value rather than the requested
        // one.
        EXPECT_EQ(probe.drain(), (Commands{cmd::SetFrequency{c.stored}}));
    }
}

TEST(SetFrequency, AnyNonZeroActiveVfoTunesVfoB) {
    AppState app = test_support::quiet_app();
    // 7 is not a VFO index, yet any non-zero active_vfo counts as VFO B, so vfo[1] is tuned and
    // vfo[0] keeps the quiet default.
    app.radio.active_vfo = 7;
    set_frequency(app, 21200000);
    EXPECT_EQ(app.radio.vfo[1].hz, 21200000u);
    EXPECT_EQ(app.radio.vfo[0].hz, 14074000u);
    EXPECT_EQ(app.radio.active().hz, 21200000u);
}

TEST(SetFrequency, SameValueDoesNothingAtAll) {
    // Also when the clamp lands on the value already held.
    struct Case {
        std::uint64_t held;
        std::int64_t asked;
    };
    const test_support::EibiListsProbe lists;
    // The last two cases ask for out-of-range values whose clamp equals the held limit, so no
    // stamp, refresh or command may follow.
    for (const Case c : {Case{7100000, 7100000}, Case{30000, -5}, Case{74800000, 80000000}}) {
        SCOPED_TRACE(c.asked);
        AppState app = test_support::quiet_app();
        app.radio.active().hz = app.radio.vfo[0].hz = c.held;
        const auto before = app.last_user_action;
        test_support::CommandProbe probe(app);
        lists.mark(app);
        set_frequency(app, c.asked);
        EXPECT_EQ(app.radio.active().hz, c.held);
        EXPECT_EQ(app.last_user_action, before);
        EXPECT_TRUE(lists.untouched(app));
        EXPECT_TRUE(probe.drain().empty());
    }
}

TEST(GoTo, SameFrequencyStillSetsTheModeAndSendsIt) {
    const test_support::EibiListsProbe lists;
    AppState app = test_support::quiet_app();
    app.radio.active().hz = app.radio.vfo[0].hz = 7100000;
    // Filter 2 and data on are set beforehand to show that go_to keeps them and sends them with
    // the new mode.
    app.radio.active().filter = app.radio.vfo[0].filter = 2;
    app.radio.active().data = app.radio.vfo[0].data = true;
    test_support::CommandProbe probe(app);
    lists.mark(app);
    go_to(app, 7100000, Mode::Lsb);
    EXPECT_EQ(app.radio.active().mode, Mode::Lsb);
    EXPECT_EQ(app.radio.vfo[0].mode, Mode::Lsb);
    EXPECT_EQ(app.radio.vfo[1].mode, Mode::Usb);
    EXPECT_EQ(app.radio.active().filter, 2);
    EXPECT_TRUE(app.radio.active().data);
    EXPECT_TRUE(test_support::stamped(app));
    EXPECT_TRUE(lists.refreshed_for(app, 7100000));
    // LSB goes out as mode code 0 with the kept filter 2, and no SetFrequency is queued because
    // the frequency is unchanged.
    EXPECT_EQ(probe.drain(), (Commands{cmd::SetMode{0, 2}, cmd::SetDataMode{true}}));
}

TEST(GoTo, NewFrequencyTunesThenSetsTheModeOfTheActiveVfo) {
    const test_support::EibiListsProbe lists;
    AppState app = test_support::quiet_app();
    app.radio.active_vfo = 1;
    test_support::CommandProbe probe(app);
    lists.mark(app);
    go_to(app, 3650000, Mode::Lsb);
    EXPECT_EQ(app.radio.vfo[1].hz, 3650000u);
    EXPECT_EQ(app.radio.vfo[1].mode, Mode::Lsb);
    EXPECT_EQ(app.radio.vfo[0].mode, Mode::Usb);
    EXPECT_TRUE(lists.refreshed_for(app, 3650000));
    // On a new frequency the order is tune, then the mode with the default filter 1, then the data
    // flag; vfo[0] stays in USB.
    EXPECT_EQ(probe.drain(),
              (Commands{cmd::SetFrequency{3650000}, cmd::SetMode{0, 1}, cmd::SetDataMode{false}}));
}

TEST(GoTo, OutOfRangeFrequencyIsClamped) {
    AppState app = test_support::quiet_app();
    // Even the largest unsigned value ends at the 74 800 000 Hz limit, and the mode is still
    // applied.
    go_to(app, UINT64_MAX, Mode::Fm);
    EXPECT_EQ(app.radio.active().hz, 74800000u);
    EXPECT_EQ(app.radio.active().mode, Mode::Fm);
}

TEST(SelectVfo, LoadsTheChosenVfoAndSendsOnlySelectVfo) {
    const test_support::EibiListsProbe lists;
    AppState app = test_support::quiet_app();
    lists.mark(app);
    app.radio.vfo[1].hz = 21200000;
    app.radio.vfo[1].mode = Mode::Cw;
    app.radio.vfo[1].filter = 3;
    app.radio.vfo[1].data = true;
    test_support::CommandProbe probe(app);

    // Selecting copies the VFO's frequency, mode, filter and data into the active record and
    // stamps the action, but leaves the lists alone.
    select_vfo(app, 1);
    EXPECT_EQ(app.radio.active_vfo, 1);
    EXPECT_EQ(app.radio.active().hz, 21200000u);
    EXPECT_EQ(app.radio.active().mode, Mode::Cw);
    EXPECT_EQ(app.radio.active().filter, 3);
    EXPECT_TRUE(app.radio.active().data);
    EXPECT_TRUE(test_support::stamped(app));
    EXPECT_TRUE(lists.untouched(app));

    select_vfo(app, 0);
    EXPECT_EQ(app.radio.active().hz, 14074000u);
    EXPECT_EQ(app.radio.active().mode, Mode::Usb);
    EXPECT_EQ(app.radio.active().filter, 1);
    EXPECT_FALSE(app.radio.active().data);
    // Only the two SelectVfo commands are queued, with no frequency, mode or data commands for the
    // loaded settings.
    EXPECT_EQ(probe.drain(), (Commands{cmd::SelectVfo{1}, cmd::SelectVfo{0}}));
}

} // namespace
} // namespace kestrane
