/*
 * Tests how radio reports reach the app record: apply_event applies one RadioEvent to an AppState
 * and returns whether anything shown changed, and take_in drains the event channel, the EiBi
 * status channel and the download job once per frame into an Intake of flags. Settings reports are
 * held back for 500 ms after the last user action, while meters, transmit state and scope lines
 * apply at once. Transmit reports have a second guard measured from the panel's last PTT command.
 * Records come from record_at or the TakeIn fixture, and CommandProbe collects any commands queued
 * to the radio so the tests can check for them.
 */
#include "gui/app/connection.h"
#include "gui/app/eibi_download.h"
#include "gui/app/intake.h"
#include "gui/app/tx_controls.h"
#include "helpers/counting_redraw.h"
#include "helpers/eibi_lists_probe.h"
#include "helpers/panels_probe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::CountingRedraw;

// One kind of radio report: whether the user-action guard holds it back, and a check that is true
// only once that report has landed in the record.
struct Row {
    const char* name;
    RadioEvent event;
    bool guarded;
    std::function<bool(const AppState&)> applied;
};

// Each value differs from what record_at leaves in place. The first test needs that: a guarded row
// must read as not applied when it is refused.
std::vector<Row> rows() {
    return {
        {"Frequency", ev::Frequency{7100000}, true,
         [](const AppState& a) {
             // The default active VFO is index 0, so the report lands in vfo[0] while VFO B keeps
             // the 21200000 set by record_at.
             return a.radio.active().hz == 7100000 && a.radio.vfo[0].hz == 7100000 &&
                    a.radio.vfo[1].hz == 21200000;
         }},
        {"ModeInfo", ev::ModeInfo{3, 2, true}, true,
         [](const AppState& a) {
             // Mode code 3 must read as CW with filter 2 and the data flag, in the active VFO
             // only; B keeps its AM.
             return a.radio.active().mode == Mode::Cw && a.radio.active().filter == 2 &&
                    a.radio.active().data && a.radio.vfo[0].mode == Mode::Cw && a.radio.vfo[0].filter == 2 &&
                    a.radio.vfo[0].data && a.radio.vfo[1].mode == Mode::Am;
         }},
        {"ActiveVfo", ev::ActiveVfo{1}, true,
         [](const AppState& a) {
             // Switching to B makes active() return B's fields, as record_at set them.
             return a.radio.active_vfo == 1 && a.radio.active().hz == 21200000 &&
                    a.radio.active().mode == Mode::Am && a.radio.active().filter == 3;
         }},
        {"Split", ev::Split{true}, true, [](const AppState& a) { return a.radio.split; }},
        {"AfGain", ev::AfGain{1}, true, [](const AppState& a) { return a.radio.af_gain == 1; }},
        {"RfGain", ev::RfGain{2}, true, [](const AppState& a) { return a.radio.rf_gain == 2; }},
        {"Squelch", ev::Squelch{3}, true, [](const AppState& a) { return a.radio.squelch == 3; }},
        {"RfPower", ev::RfPower{4}, true, [](const AppState& a) { return a.radio.rf_power == 4; }},
        {"MicGain", ev::MicGain{5}, true, [](const AppState& a) { return a.radio.mic_gain == 5; }},
        {"CompLevel", ev::CompLevel{6}, true, [](const AppState& a) { return a.radio.comp_level == 6; }},
        {"MonitorLevel", ev::MonitorLevel{7}, true,
         [](const AppState& a) { return a.radio.monitor_level == 7; }},
        {"NbLevel", ev::NbLevel{8}, true, [](const AppState& a) { return a.radio.noise_blanker_level == 8; }},
        {"NrLevel", ev::NrLevel{9}, true,
         [](const AppState& a) { return a.radio.noise_reduction_level == 9; }},
        {"Preamp", ev::Preamp{2}, true, [](const AppState& a) { return a.radio.preamp == 2; }},
        {"Agc", ev::Agc{3}, true, [](const AppState& a) { return a.radio.agc == 3; }},
        {"Attenuator", ev::Attenuator{true}, true, [](const AppState& a) { return a.radio.attenuator; }},
        {"Tuner", ev::Tuner{true}, true, [](const AppState& a) { return a.radio.tuner; }},
        {"NoiseBlanker", ev::NoiseBlanker{true}, true,
         [](const AppState& a) { return a.radio.noise_blanker; }},
        {"NoiseReduction", ev::NoiseReduction{true}, true,
         [](const AppState& a) { return a.radio.noise_reduction; }},
        {"UsbAfLevel", ev::UsbAfLevel{10}, true,
         [](const AppState& a) { return a.radio.usb_rx_level == 10; }},
        {"UsbModLevel", ev::UsbModLevel{11}, true,
         [](const AppState& a) { return a.radio.usb_tx_level == 11; }},
        {"Meter S", ev::Meter{0x02, 21}, false, [](const AppState& a) { return a.radio.meter_s == 21; }},
        {"Meter PO", ev::Meter{0x11, 22}, false, [](const AppState& a) { return a.radio.meter_po == 22; }},
        {"Meter SWR", ev::Meter{0x12, 23}, false, [](const AppState& a) { return a.radio.meter_swr == 23; }},
        {"Meter ALC", ev::Meter{0x13, 24}, false, [](const AppState& a) { return a.radio.meter_alc == 24; }},
        {"Meter COMP", ev::Meter{0x14, 25}, false,
         [](const AppState& a) { return a.radio.meter_comp == 25; }},
        {"Transmitting", ev::Transmitting{true}, false,
         [](const AppState& a) { return a.radio.transmitting; }},
        {"SpectrumLine", ev::SpectrumLine{{1, 2, 3}}, false,
         [](const AppState& a) {
             return a.scope.spectrum == std::vector<std::uint8_t>{1, 2, 3};
         }},
    };
}

// VFO B differs from A so that ActiveVfo shows.
AppState record_at(Clock::time_point last_action) {
    AppState app;
    app.radio.vfo[1].hz = 21200000;
    app.radio.vfo[1].mode = Mode::Am;
    app.radio.vfo[1].filter = 3;
    // The guard window runs from here. Tests that want it over pass a time one hour back.
    app.last_user_action = last_action;
    return app;
}

// At 300 ms a guarded row is refused (false, record unchanged) and every other row applies; at 600
// ms all rows apply. Neither case moves last_user_action or queues a command, so a report never
// counts as a user action and is never echoed to the radio.
TEST(ApplyEvent, GuardedRowsWaitHalfASecondOthersAlwaysApply) {
    const auto action = Clock::now();
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        {
            AppState app = record_at(action);
            test_support::CommandProbe probe(app);
            const bool changed = apply_event(app, row.event, action + 300ms);
            EXPECT_EQ(changed, !row.guarded);
            EXPECT_EQ(row.applied(app), !row.guarded);
            EXPECT_EQ(app.last_user_action, action);
            EXPECT_TRUE(probe.drain().empty());
        }
        {
            AppState app = record_at(action);
            test_support::CommandProbe probe(app);
            EXPECT_TRUE(apply_event(app, row.event, action + 600ms));
            EXPECT_TRUE(row.applied(app));
            EXPECT_EQ(app.last_user_action, action);
            EXPECT_TRUE(probe.drain().empty());
        }
    }
}

// With the guard long over, the first report applies and returns true; the same report again
// returns false and leaves the value in place.
TEST(ApplyEvent, TheSameValueAgainChangesNothing) {
    const auto action = Clock::now() - 1h;
    for (const Row& row : rows()) {
        if (std::holds_alternative<ev::SpectrumLine>(row.event)) continue; // every line is news
        SCOPED_TRACE(row.name);
        AppState app = record_at(action);
        ASSERT_TRUE(apply_event(app, row.event, Clock::now()));
        EXPECT_FALSE(apply_event(app, row.event, Clock::now()));
        EXPECT_TRUE(row.applied(app));
    }
}

// The bounds show the guard holds while elapsed < 500 ms: 499 ms is refused, 500 ms applies.
TEST(ApplyEvent, GuardEndsExactlyAtHalfASecond) {
    const auto action = Clock::now();
    AppState app = record_at(action);
    EXPECT_FALSE(apply_event(app, ev::Split{true}, action + 499ms));
    EXPECT_TRUE(apply_event(app, ev::Split{true}, action + 500ms));
}

// A transmit-state poll written just before a key is answered "receiving" after it:
// within the guard that answer must not show the transmitter off; later ones count.
TEST(ApplyEvent, AReportAgainstThePanelsLastPttCommandIsIgnoredWithinTheGuard) {
    // Each case keys (or keys then unkeys) through set_transmit, then feeds a transmit report some
    // time after that command. Example: after a key, a "receiving" report at 499 ms leaves
    // transmitting true; the same report at 500 ms sets it false.
    struct Case {
        const char* name;
        bool commanded; // the panel's last PTT command
        std::chrono::milliseconds after_command;
        // What the radio's report says.
        bool on;
        // The transmit state expected once the report has been fed in.
        bool transmitting_after;
    };
    const Case cases[] = {
        {"receiving at once after a key", true, 0ms, false, true},
        {"receiving within the guard after a key", true, 499ms, false, true},
        {"receiving once the guard is over", true, 500ms, false, false},
        {"transmitting within the guard after a key", true, 100ms, true, true},
        // A poll written while keyed, answered after the unkey.
        {"transmitting at once after an unkey", false, 0ms, true, false},
        {"transmitting within the guard after an unkey", false, 499ms, true, false},
        {"transmitting once the guard is over (keyed on the radio)", false, 500ms, true, true},
        {"receiving within the guard after an unkey", false, 100ms, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState app = record_at(Clock::now() - 1h);
        set_transmit(app, true);
        // In the unkey cases the last command is off, and the offsets are measured from
        // ptt_commanded_at as it stands after that call.
        if (!c.commanded) set_transmit(app, false);
        const auto commanded = *app.ptt_commanded_at;
        apply_event(app, ev::Transmitting{c.on}, commanded + c.after_command);
        EXPECT_EQ(app.radio.transmitting, c.transmitting_after);
    }
    // Never keyed by the panel: the radio's report is the truth at once.
    AppState app = record_at(Clock::now() - 1h);
    // No set_transmit call here, so there is no PTT command to guard against.
    app.radio.transmitting = true;
    EXPECT_TRUE(apply_event(app, ev::Transmitting{false}, Clock::now()));
    EXPECT_FALSE(app.radio.transmitting);
}

// ActiveVfo{9} must select B like 1 does. Loading B has to copy all four fields, so B's data flag
// is set to check that one too.
TEST(ApplyEvent, ActiveVfoLoadsTheVfoFieldsAndAnyNonZeroMeansB) {
    AppState app = record_at(Clock::now() - 1h);
    app.radio.vfo[1].data = true;
    EXPECT_TRUE(apply_event(app, ev::ActiveVfo{9}, Clock::now()));
    EXPECT_EQ(app.radio.active().hz, 21200000u);
    EXPECT_EQ(app.radio.active().mode, Mode::Am);
    EXPECT_EQ(app.radio.active().filter, 3);
    EXPECT_TRUE(app.radio.active().data);
    // Now reports land in VFO B.
    apply_event(app, ev::Frequency{28074000}, Clock::now());
    EXPECT_EQ(app.radio.vfo[1].hz, 28074000u);
    // 14074000 is VFO A's default in a fresh AppState, so the report in B left A alone.
    EXPECT_EQ(app.radio.vfo[0].hz, 14074000u);
    // Going back to A restores its defaults, 14074000 Hz and USB.
    EXPECT_TRUE(apply_event(app, ev::ActiveVfo{0}, Clock::now()));
    EXPECT_EQ(app.radio.active().hz, 14074000u);
    EXPECT_EQ(app.radio.active().mode, Mode::Usb);
}

// Meter code 0x15 and mode code 4 match nothing, so both return false and leave the mode, filter
// and data flag at their defaults. An empty scope line also counts as no change.
TEST(ApplyEvent, UnknownMeterAndModeAreIgnored) {
    AppState app = record_at(Clock::now() - 1h);
    EXPECT_FALSE(apply_event(app, ev::Meter{0x15, 99}, Clock::now()));
    EXPECT_FALSE(apply_event(app, ev::ModeInfo{4, 2, true}, Clock::now()));
    EXPECT_EQ(app.radio.active().mode, Mode::Usb);
    EXPECT_EQ(app.radio.active().filter, 1);
    EXPECT_FALSE(app.radio.active().data);
    EXPECT_FALSE(apply_event(app, ev::SpectrumLine{{}}, Clock::now()));
}

// take_in: a record wired to an event channel the test feeds.
struct TakeIn : ::testing::Test {
    // The members are built in declaration order, and wire needs app to exist already, so the
    // order of these three lines matters.
    AppState app = test_support::quiet_app();
    test_support::CommandProbe probe{app};
    Sender<RadioEvent> events = wire(app);

    // Hands the receiver to the record, as a live link would, and keeps the sender so the test can
    // push events into it.
    static Sender<RadioEvent> wire(AppState& app) {
        auto [sender, receiver] = make_channel<RadioEvent>();
        app.link.event_receiver = std::move(receiver);
        return sender;
    }
};

// One take_in drains all three events. The link is torn down once, the status shows the reason
// from the last LinkLost, and the meter between them is still applied first.
TEST_F(TakeIn, TwoLinkLostInOneFrameDisconnectOnceAndShowTheSecond) {
    events.send(ev::LinkLost{"first"});
    events.send(ev::Meter{0x02, 40});
    events.send(ev::LinkLost{"second"});
    const Intake intake = take_in(app);
    EXPECT_TRUE(intake.any_event);
    EXPECT_EQ(intake.link_lost, "second");
    EXPECT_EQ(app.status_line, std::string(kReconnectText) + " (second)");
    EXPECT_FALSE(app.link.connected);
    // The receiver is dropped, which is why the next frame finds nothing to take.
    EXPECT_FALSE(app.link.event_receiver);
    EXPECT_TRUE(app.link_loss.has_value());
    EXPECT_EQ(app.radio.meter_s, 0); // applied, then at rest with the link lost
    // PTT off whatever the record says: a poll answered before a key may have reset it.
    EXPECT_EQ(probe.drain(), (std::vector<RadioCommand>{cmd::SetPtt{false}, cmd::Disconnect{}}));
    // Next frame: no receiver any more, nothing happens.
    const Intake next = take_in(app);
    EXPECT_FALSE(next.any_event);
    EXPECT_TRUE(probe.drain().empty());
}

TEST_F(TakeIn, ScopeLinesGoIntoTheWaterfallButAreNoRadioNews) {
    // Shown or hidden, a line is taken; it redraws through the picture's own pacing only.
    for (const bool shown : {false, true}) {
        app.scope.show_window = shown;
        events.send(ev::SpectrumLine{std::vector<std::uint8_t>(475, 90)});
        // Whether or not the window is shown, each line marks the scope dirty and sets any_event
        // but not changed.
        const Intake intake = take_in(app);
        EXPECT_TRUE(intake.any_event);
        EXPECT_FALSE(intake.changed);
        EXPECT_EQ(app.scope.spectrum, std::vector<std::uint8_t>(475, 90));
        EXPECT_TRUE(app.scope.dirty);
    }
    // Each line adds one row to the history: two lines, two rows.
    EXPECT_EQ(app.scope.history.size(), 2u);
    // Beside other news, the news still counts.
    events.send(ev::SpectrumLine{{1, 2, 3}});
    events.send(ev::Meter{0x02, 41});
    EXPECT_TRUE(take_in(app).changed);
    // The waterfall width follows the length of the latest line, from 475 down to 3.
    EXPECT_EQ(app.scope.waterfall_width, 3u);
}

// PTT off must be queued before Disconnect, so the radio is unkeyed while the link can still carry
// the command.
TEST_F(TakeIn, LinkLostWhileTransmittingQueuesPttOffFirst) {
    app.radio.transmitting = true;
    events.send(ev::LinkLost{"Liaison CAT perdue"});
    take_in(app);
    EXPECT_EQ(probe.drain(), (std::vector<RadioCommand>{cmd::SetPtt{false}, cmd::Disconnect{}}));
}

// Two frequencies in one frame: the record ends on the last one, and the lists are refreshed for
// 7100500.
TEST_F(TakeIn, FrequencyRefreshesTheListsOnlyWhenChanged) {
    const test_support::EibiListsProbe lists;
    lists.mark(app);
    events.send(ev::Frequency{7100000});
    events.send(ev::Frequency{7100500});
    Intake intake = take_in(app);
    EXPECT_TRUE(intake.changed);
    EXPECT_TRUE(intake.frequency_applied);
    EXPECT_EQ(app.radio.active().hz, 7100500u);
    EXPECT_TRUE(lists.refreshed_for(app, 7100500));

    // The polled report of the same frequency queries nothing again.
    lists.mark(app);
    events.send(ev::Frequency{7100500});
    intake = take_in(app);
    EXPECT_TRUE(intake.any_event);
    EXPECT_FALSE(intake.changed);
    // frequency_applied is set even though nothing changed; only changed tells the two cases
    // apart.
    EXPECT_TRUE(intake.frequency_applied);
    EXPECT_TRUE(lists.untouched(app));
}

// With a user action just now, the frequency report is refused and A stays at 14074000. The meter
// is not guarded, so the frame still counts as changed.
TEST_F(TakeIn, GuardedFrequencyIsNeitherAppliedNorRefreshed) {
    const test_support::EibiListsProbe lists;
    lists.mark(app);
    app.last_user_action = Clock::now();
    events.send(ev::Frequency{7100000});
    events.send(ev::Meter{0x02, 12});
    const Intake intake = take_in(app);
    EXPECT_TRUE(intake.any_event);
    EXPECT_TRUE(intake.changed); // the meter
    EXPECT_FALSE(intake.frequency_applied);
    EXPECT_EQ(app.radio.active().hz, 14074000u);
    EXPECT_TRUE(lists.untouched(app));
}

// Reports equal to the record's current values count as events but not as changes.
TEST_F(TakeIn, EqualValuesReportNoChange) {
    events.send(ev::AfGain{app.radio.af_gain});
    events.send(ev::Meter{0x02, app.radio.meter_s});
    events.send(ev::Transmitting{false});
    const Intake intake = take_in(app);
    EXPECT_TRUE(intake.any_event);
    EXPECT_FALSE(intake.changed);
}

// Each take_in takes at most one status text. The redraw count rises by one for each text taken
// and stays put on an empty channel.
TEST_F(TakeIn, OneStatusTextPerFrameEachAskingForAnotherLook) {
    auto redraw = std::make_shared<CountingRedraw>();
    app.redraw = redraw;
    auto [sender, receiver] = make_channel<std::string>();
    app.eibi_status_receiver = std::move(receiver);
    sender.send("Téléchargement...");
    sender.send("EiBi importée");
    EXPECT_TRUE(take_in(app).changed);
    EXPECT_EQ(app.status_line, "Téléchargement...");
    // Two texts whose wake-ups came together: the loop must look again.
    EXPECT_EQ(redraw->count.load(), 1);
    take_in(app);
    EXPECT_EQ(app.status_line, "EiBi importée");
    EXPECT_EQ(redraw->count.load(), 2);
    EXPECT_FALSE(take_in(app).changed); // empty channel: unchanged, nothing asked
    EXPECT_EQ(app.status_line, "EiBi importée");
    EXPECT_EQ(redraw->count.load(), 2);
}

// The job's news flag yields one change; the third call reports none, so take_in consumes the
// flag.
TEST_F(TakeIn, DownloadProgressIsAChangeOnce) {
    app.eibi_job = std::make_shared<EibiJob>();
    EXPECT_FALSE(take_in(app).changed);
    app.eibi_job->news = true;
    EXPECT_TRUE(take_in(app).changed);
    EXPECT_FALSE(take_in(app).changed);
}

// Neither an empty channel nor one whose sender is gone counts as an event. A closed channel is
// not treated as a lost link, so connected stays true.
TEST_F(TakeIn, EmptyOrClosedChannelsChangeNothing) {
    Intake intake = take_in(app);
    EXPECT_FALSE(intake.any_event);
    EXPECT_FALSE(intake.changed);
    // Replacing the member drops the only sender that fed the wired receiver.
    events = make_channel<RadioEvent>().first; // the worker's sender is gone
    intake = take_in(app);
    EXPECT_FALSE(intake.any_event);
    EXPECT_TRUE(app.link.connected);
}

} // namespace
} // namespace kestrane
