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
    const Case cases[] = {
        {-5, 30000},        {0, 30000},           {29999, 30000},       {30000, 30000},
        {7100000, 7100000}, {74800000, 74800000}, {74800001, 74800000}, {80000000, 74800000},
    };
    const test_support::EibiListsProbe lists;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        AppState app = test_support::quiet_app();
        app.frequency = app.frequency_a = app.frequency_b = 14074000;
        test_support::CommandProbe probe(app);
        lists.mark(app);
        set_frequency(app, c.asked);
        EXPECT_EQ(app.frequency, c.stored);
        EXPECT_EQ(app.frequency_a, c.stored);
        EXPECT_EQ(app.frequency_b, 14074000u);
        EXPECT_TRUE(test_support::stamped(app));
        EXPECT_TRUE(lists.refreshed_for(app, c.stored));
        EXPECT_EQ(probe.drain(), (Commands{cmd::SetFrequency{c.stored}}));
    }
}

TEST(SetFrequency, AnyNonZeroActiveVfoTunesVfoB) {
    AppState app = test_support::quiet_app();
    app.active_vfo = 7;
    set_frequency(app, 21200000);
    EXPECT_EQ(app.frequency_b, 21200000u);
    EXPECT_EQ(app.frequency_a, 14074000u);
    EXPECT_EQ(app.frequency, 21200000u);
}

TEST(SetFrequency, SameValueDoesNothingAtAll) {
    // Also when the clamp lands on the value already held.
    struct Case {
        std::uint64_t held;
        std::int64_t asked;
    };
    const test_support::EibiListsProbe lists;
    for (const Case c : {Case{7100000, 7100000}, Case{30000, -5}, Case{74800000, 80000000}}) {
        SCOPED_TRACE(c.asked);
        AppState app = test_support::quiet_app();
        app.frequency = app.frequency_a = c.held;
        const auto before = app.last_user_action;
        test_support::CommandProbe probe(app);
        lists.mark(app);
        set_frequency(app, c.asked);
        EXPECT_EQ(app.frequency, c.held);
        EXPECT_EQ(app.last_user_action, before);
        EXPECT_TRUE(lists.untouched(app));
        EXPECT_TRUE(probe.drain().empty());
    }
}

TEST(GoTo, SameFrequencyStillSetsTheModeAndSendsIt) {
    const test_support::EibiListsProbe lists;
    AppState app = test_support::quiet_app();
    app.frequency = app.frequency_a = 7100000;
    app.filter = app.filter_a = 2;
    app.is_data_mode = app.is_data_mode_a = true;
    test_support::CommandProbe probe(app);
    lists.mark(app);
    go_to(app, 7100000, Mode::Lsb);
    EXPECT_EQ(app.mode, Mode::Lsb);
    EXPECT_EQ(app.mode_a, Mode::Lsb);
    EXPECT_EQ(app.mode_b, Mode::Usb);
    EXPECT_EQ(app.filter, 2);
    EXPECT_TRUE(app.is_data_mode);
    EXPECT_TRUE(test_support::stamped(app));
    EXPECT_TRUE(lists.refreshed_for(app, 7100000));
    EXPECT_EQ(probe.drain(), (Commands{cmd::SetMode{0, 2}, cmd::SetDataMode{true}}));
}

TEST(GoTo, NewFrequencyTunesThenSetsTheModeOfTheActiveVfo) {
    const test_support::EibiListsProbe lists;
    AppState app = test_support::quiet_app();
    app.active_vfo = 1;
    test_support::CommandProbe probe(app);
    lists.mark(app);
    go_to(app, 3650000, Mode::Lsb);
    EXPECT_EQ(app.frequency_b, 3650000u);
    EXPECT_EQ(app.mode_b, Mode::Lsb);
    EXPECT_EQ(app.mode_a, Mode::Usb);
    EXPECT_TRUE(lists.refreshed_for(app, 3650000));
    EXPECT_EQ(probe.drain(),
              (Commands{cmd::SetFrequency{3650000}, cmd::SetMode{0, 1}, cmd::SetDataMode{false}}));
}

TEST(GoTo, OutOfRangeFrequencyIsClamped) {
    AppState app = test_support::quiet_app();
    go_to(app, UINT64_MAX, Mode::Fm);
    EXPECT_EQ(app.frequency, 74800000u);
    EXPECT_EQ(app.mode, Mode::Fm);
}

TEST(SelectVfo, LoadsTheChosenVfoAndSendsOnlySelectVfo) {
    const test_support::EibiListsProbe lists;
    AppState app = test_support::quiet_app();
    lists.mark(app);
    app.frequency_b = 21200000;
    app.mode_b = Mode::Cw;
    app.filter_b = 3;
    app.is_data_mode_b = true;
    test_support::CommandProbe probe(app);

    select_vfo(app, 1);
    EXPECT_EQ(app.active_vfo, 1);
    EXPECT_EQ(app.frequency, 21200000u);
    EXPECT_EQ(app.mode, Mode::Cw);
    EXPECT_EQ(app.filter, 3);
    EXPECT_TRUE(app.is_data_mode);
    EXPECT_TRUE(test_support::stamped(app));
    EXPECT_TRUE(lists.untouched(app));

    select_vfo(app, 0);
    EXPECT_EQ(app.frequency, 14074000u);
    EXPECT_EQ(app.mode, Mode::Usb);
    EXPECT_EQ(app.filter, 1);
    EXPECT_FALSE(app.is_data_mode);
    EXPECT_EQ(probe.drain(), (Commands{cmd::SelectVfo{1}, cmd::SelectVfo{0}}));
}

} // namespace
} // namespace kestrane
