/*
 * Checks the Space-bar transmit keying and the wheel and arrow tuning handlers against one
 * application record. Each test reads the commands that reached the worker through a command probe
 * and the redraws through a shared counter. The fixture feeds `handle_space` a `SpaceInput` of
 * four flags: pressed, released, pointer inside the window, and text field focused. With `tx_lock`
 * clear, Space keys on press and unkeys on release or focus loss. With it set, each press toggles.
 * The tuning tests walk the step list, tune by the step and hold the frequency between 30 000 Hz
 * and 74 800 000 Hz.
 */
#include "gui/app/intake.h"
#include "gui/app/keys.h"
#include "helpers/counting_redraw.h"
#include "helpers/panels_probe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kestrane {
namespace {

using Commands = std::vector<RadioCommand>;
using test_support::CountingRedraw;

// A connected record with a redraw counter and the pointer over the VFO card.
struct KeysFixture : ::testing::Test {
    // `drain()` returns the commands sent since the previous drain, as the later empty drains in
    // FocusLossUnkeysAHeldSpace show, so each check sees only its own steps.
    AppState app = test_support::quiet_app();
    test_support::CommandProbe probe{app};
    // Shared with `app.redraw`, so the test keeps a handle to read how many redraws the handlers
    // asked for.
    std::shared_ptr<CountingRedraw> redraw = std::make_shared<CountingRedraw>();

    KeysFixture() {
        app.redraw = redraw;
        // The tuning handlers act only while this is set; NothingOutsideTheVfoCard clears it to
        // show that nothing happens without it.
        app.vfo_hovered = true;
    }

    // The flags go to `SpaceInput` in the order pressed, released, pointer inside, text field
    // focused; `inside` and `focused` default to the case where Space may key.
    void space(bool pressed, bool released, bool inside = true, bool focused = false) {
        handle_space(app, SpaceInput{pressed, released, inside, focused});
    }
    void press(bool inside = true, bool focused = false) { space(true, false, inside, focused); }
    void release(bool inside = true, bool focused = false) { space(false, true, inside, focused); }
    // A frame with Space neither pressed nor released, as while it is simply held down.
    void idle_frame() { space(false, false); }
};

// --- Space, push to talk (tx_lock clear) ---

TEST_F(KeysFixture, PushToTalkKeysWhileHeld) {
    press();
    EXPECT_TRUE(app.radio.transmitting);
    EXPECT_TRUE(test_support::stamped(app));
    // Frames of a held key must leave the transmitter keyed and send nothing more.
    for (int i = 0; i < 5; ++i) idle_frame();
    EXPECT_TRUE(app.radio.transmitting);
    release();
    EXPECT_FALSE(app.radio.transmitting);
    EXPECT_EQ(probe.drain(), (Commands{cmd::SetPtt{true}, cmd::SetPtt{false}}));
    // One redraw for keying and one for unkeying; idle frames ask for none.
    EXPECT_EQ(redraw->count.load(), 2);
}

TEST_F(KeysFixture, PushToTalkTapInOneFrameKeysAndUnkeys) {
    // A press and a release in the same frame still send both commands, in that order, and the
    // record ends unkeyed.
    space(true, true);
    EXPECT_FALSE(app.radio.transmitting);
    EXPECT_EQ(probe.drain(), (Commands{cmd::SetPtt{true}, cmd::SetPtt{false}}));
}

TEST_F(KeysFixture, ReleaseUnkeysWhereverThePointerIs) {
    // Key inside, move out of the window (or into a text field) while holding, release there.
    struct Case {
        bool inside;
        bool focused;
    };
    // Each case releases somewhere a press would have been refused: outside, in a focused field,
    // or both.
    for (const Case c : {Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << c.inside << c.focused);
        press();
        ASSERT_TRUE(app.radio.transmitting);
        release(c.inside, c.focused);
        EXPECT_FALSE(app.radio.transmitting);
        EXPECT_EQ(probe.drain(), (Commands{cmd::SetPtt{true}, cmd::SetPtt{false}}));
    }
}

// A poll answered before the key may have set the record to "receiving" while the
// transmitter is on the air: letting go of Space (or of the window) unkeys all the same.
TEST_F(KeysFixture, LettingGoUnkeysEvenWhenTheRecordSaysReceiving) {
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"release", [this] { release(); }},
        {"focus lost", [this] { on_focus_lost(app); }},
    };
    for (const auto& [name, let_go] : ways) {
        SCOPED_TRACE(name);
        press();
        // Simulates a poll answered just after the press, so the release cannot rely on the record
        // to know the transmitter is keyed.
        app.radio.transmitting = false; // the stale report
        let_go();
        EXPECT_FALSE(app.radio.transmitting);
        EXPECT_EQ(probe.drain(), (Commands{cmd::SetPtt{true}, cmd::SetPtt{false}}));
    }
}

TEST_F(KeysFixture, FocusLossUnkeysAHeldSpace) {
    press();
    on_focus_lost(app);
    EXPECT_FALSE(app.radio.transmitting);
    EXPECT_EQ(probe.drain(), (Commands{cmd::SetPtt{true}, cmd::SetPtt{false}}));
    // The release that may follow after refocus changes nothing more.
    release();
    on_focus_lost(app);
    EXPECT_FALSE(app.radio.transmitting);
    EXPECT_TRUE(probe.drain().empty());
}

// A transmit-state poll written while keyed and answered after the focus loss said
// "transmitting": Space pressed again at once, after refocus, keys again.
TEST_F(KeysFixture, SpaceKeysAgainAfterAFocusLossAndAStaleTransmittingReport) {
    press();
    on_focus_lost(app);
    // A stale "transmitting" event after the focus loss must not re-mark the record. Otherwise the
    // next press would count as already transmitting and send nothing, as
    // PushToTalkPressWhileTransmittingDoesNotResend shows.
    apply_event(app, ev::Transmitting{true}, Clock::now());
    EXPECT_FALSE(app.radio.transmitting);
    press();
    EXPECT_TRUE(app.radio.transmitting);
    release();
    EXPECT_EQ(probe.drain(),
              (Commands{cmd::SetPtt{true}, cmd::SetPtt{false}, cmd::SetPtt{true}, cmd::SetPtt{false}}));
}

TEST_F(KeysFixture, FocusLossLeavesAButtonKeyedTransmitterAlone) {
    // Keyed without Space, so focus loss has no Space hold to end and leaves it on. The same holds
    // later for a press latched under the lock.
    app.radio.transmitting = true; // keyed by "TX ACTIF" or the lock
    on_focus_lost(app);
    EXPECT_TRUE(app.radio.transmitting);
    app.tx_lock = true;
    app.radio.transmitting = false;
    press();
    ASSERT_TRUE(app.radio.transmitting);
    on_focus_lost(app);
    EXPECT_TRUE(app.radio.transmitting);
    // Only the latching press sent anything; neither focus loss unkeyed.
    EXPECT_EQ(probe.drain(), (Commands{cmd::SetPtt{true}}));
}

TEST_F(KeysFixture, PressNeedsThePointerInsideAndNoFocusedField) {
    // Outside the window, or inside with a field focused, a press does nothing, with or without
    // the lock, and asks for no redraw.
    press(false, false);
    press(true, true);
    EXPECT_FALSE(app.radio.transmitting);
    app.tx_lock = true;
    press(false, false);
    press(true, true);
    EXPECT_FALSE(app.radio.transmitting);
    EXPECT_TRUE(probe.drain().empty());
    EXPECT_EQ(redraw->count.load(), 0);
}

TEST_F(KeysFixture, PushToTalkPressWhileTransmittingDoesNotResend) {
    // Already transmitting, so the press neither resends SetPtt true nor takes over the key.
    app.radio.transmitting = true;
    press();
    EXPECT_TRUE(app.radio.transmitting);
    EXPECT_TRUE(probe.drain().empty());
    release(); // a release in the window still unkeys, as it always did
    EXPECT_FALSE(app.radio.transmitting);
    EXPECT_EQ(probe.drain(), (Commands{cmd::SetPtt{false}}));
}

TEST_F(KeysFixture, LockSwitchedOnWhileHoldingStillUnkeysOnRelease) {
    press();
    app.tx_lock = true;
    // Space took the key before the lock was switched on, so its release unkeys even outside the
    // window.
    release(false);
    EXPECT_FALSE(app.radio.transmitting);
}

// The key callback's part, before any frame: PTT off straight to the worker when,
// and only when, the frame's handling of the release will unkey; the record waits
// for the frame.
TEST_F(KeysFixture, TheKeyCallbackUnkeysAtOnceExactlyWhenTheReleaseWill) {
    // `held` says whether Space holds the key. `unkeys` is what both the callback and the frame
    // are expected to do for that case.
    const struct {
        const char* name;
        bool lock, held, inside, focused;
        bool unkeys;
    } cases[] = {
        {"held, released outside in a field", false, true, false, true, true},
        {"keyed by the button, released inside", false, false, true, false, true},
        {"keyed by the button, released outside", false, false, false, false, false},
        {"keyed by the button, released in a field", false, false, true, true, false},
        {"latched by LOCK", true, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState keyed = test_support::quiet_app();
        test_support::CommandProbe worker(keyed);
        // Links the unkey line to the command sender so the probe sees what the key callback sends
        // straight away.
        keyed.link.unkey_line->attach(*keyed.link.command_sender);
        keyed.tx_lock = c.lock;
        keyed.radio.transmitting = true;
        keyed.ptt_held_by_space = c.held;
        on_space_released(keyed, c.inside, c.focused);
        EXPECT_EQ(worker.drain(), c.unkeys ? Commands{cmd::SetPtt{false}} : Commands{});
        // The callback leaves the record alone; only the frame's `handle_space` below changes it.
        EXPECT_TRUE(keyed.radio.transmitting);
        handle_space(keyed, SpaceInput{false, true, c.inside, c.focused});
        EXPECT_EQ(keyed.radio.transmitting, !c.unkeys);
    }
}

// --- Space, latched (tx_lock set) ---

TEST_F(KeysFixture, LockTogglesOnEachPressAndIgnoresRelease) {
    // Latched mode: a press toggles, and release and focus loss leave the transmitter as it is.
    app.tx_lock = true;
    press();
    EXPECT_TRUE(app.radio.transmitting);
    release();
    EXPECT_TRUE(app.radio.transmitting);
    on_focus_lost(app); // latched on purpose: stays keyed
    EXPECT_TRUE(app.radio.transmitting);
    press();
    EXPECT_FALSE(app.radio.transmitting);
    release();
    // Two presses give exactly two commands; the releases and the focus loss add none.
    EXPECT_EQ(probe.drain(), (Commands{cmd::SetPtt{true}, cmd::SetPtt{false}}));
    EXPECT_EQ(redraw->count.load(), 2);
}

TEST_F(KeysFixture, DisconnectedSpaceChangesOnlyTheRecord) {
    // Without a link the record still follows Space, but no command reaches the probe.
    app.link.connected = false;
    press();
    EXPECT_TRUE(app.radio.transmitting);
    release();
    EXPECT_FALSE(app.radio.transmitting);
    EXPECT_TRUE(probe.drain().empty());
}

// --- Wheel and arrows ---

TEST_F(KeysFixture, WheelTunesOneStepPerFrame) {
    // The record starts at 14 074 000 Hz. A wheel of 3.5 moves one step of 1000 Hz, not 3.5 steps,
    // giving 14 075 000.
    app.vfo_step = 1000;
    handle_tuning(app, TuningInput{.wheel = 3.5f});
    EXPECT_EQ(app.radio.active().hz, 14075000u);
    // Any negative wheel, even −0.1, moves one step down: 14 074 000, then 14 073 000.
    handle_tuning(app, TuningInput{.wheel = -0.1f});
    handle_tuning(app, TuningInput{.wheel = -1.0f});
    EXPECT_EQ(app.radio.active().hz, 14073000u);
    EXPECT_EQ(probe.drain(), (Commands{cmd::SetFrequency{14075000}, cmd::SetFrequency{14074000},
                                       cmd::SetFrequency{14073000}}));
}

TEST_F(KeysFixture, NothingOutsideTheVfoCard) {
    app.vfo_hovered = false;
    // With the pointer off the VFO card, neither the wheel nor the arrows change the frequency or
    // the step.
    handle_tuning(app, TuningInput{.wheel = 1.0f, .left = true, .up = true});
    EXPECT_EQ(app.radio.active().hz, 14074000u);
    EXPECT_EQ(app.vfo_step, 10u);
    EXPECT_TRUE(probe.drain().empty());
}

TEST_F(KeysFixture, FocusedFieldStopsTheArrowsButNotTheWheel) {
    // The wheel still tunes by the default step of 10 Hz (14 074 010), while Left and Up are
    // ignored because a field has focus.
    handle_tuning(app, TuningInput{.wheel = 1.0f, .widget_focused = true, .left = true, .up = true});
    EXPECT_EQ(app.radio.active().hz, 14074010u);
    EXPECT_EQ(app.vfo_step, 10u);
}

TEST_F(KeysFixture, ArrowsWalkTheStepList) {
    struct Case {
        std::uint64_t step;
        bool left, right;
        std::uint64_t expected;
    };
    // Left moves to the next larger step and Right to the next smaller one, stopping at 1 and 1
    // 000 000. Steps not in the list, such as 5000, 0 and 10 000 000, are left unchanged. With
    // both pressed at 100, Left would give 1000, but Right from 100 gives 10 and that is kept. At
    // 1, Right cannot go lower, so Left's 10 stands.
    const Case cases[] = {
        {10, true, false, 100},
        {100, false, true, 10},
        {1000000, true, false, 1000000},
        {1, false, true, 1},
        {100000, true, false, 1000000},
        {10, false, true, 1},
        {5000, true, false, 5000},
        {5000, false, true, 5000},
        {0, true, true, 0},
        {10000000, false, true, 10000000},
        // Both in one frame: Right works from the step the frame began with.
        {100, true, true, 10},
        {1, true, true, 10},
        {1000000, true, true, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " left " << c.left << " right " << c.right);
        app.vfo_step = c.step;
        handle_tuning(app, TuningInput{.left = c.left, .right = c.right});
        EXPECT_EQ(app.vfo_step, c.expected);
    }
    // Changing the step never tunes or sends anything.
    EXPECT_EQ(app.radio.active().hz, 14074000u);
    EXPECT_TRUE(probe.drain().empty());
}

TEST_F(KeysFixture, UpAndDownTuneByTheStepAsLeftAndRightLeftIt) {
    app.vfo_step = 5000;
    // Up adds the step: 14 074 000 + 5000 = 14 079 000; Down takes it back.
    handle_tuning(app, TuningInput{.up = true});
    EXPECT_EQ(app.radio.active().hz, 14079000u);
    handle_tuning(app, TuningInput{.down = true});
    EXPECT_EQ(app.radio.active().hz, 14074000u);
    app.vfo_step = 100;
    // Left is applied first, so the step becomes 1000 before Up tunes by it: 14 074 000 + 1000 =
    // 14 075 000.
    handle_tuning(app, TuningInput{.left = true, .up = true}); // step 1 000, then up
    EXPECT_EQ(app.radio.active().hz, 14075000u);
    // Up then Down in the same frame cancel, leaving 14 075 000.
    handle_tuning(app, TuningInput{.up = true, .down = true}); // up then down: back
    EXPECT_EQ(app.radio.active().hz, 14075000u);
}

TEST_F(KeysFixture, DownStopsAtTheLowerLimit) {
    // The active VFO and the first VFO are set together. A 1 MHz step down from the 30 000 Hz
    // floor is refused by both Down and the wheel, and nothing is sent.
    app.radio.active().hz = app.radio.vfo[0].hz = 30000;
    app.vfo_step = 1000000;
    handle_tuning(app, TuningInput{.down = true});
    handle_tuning(app, TuningInput{.wheel = -1.0f});
    EXPECT_EQ(app.radio.active().hz, 30000u);
    EXPECT_TRUE(probe.drain().empty());

    // 500 000 − 1 000 000 would fall below the floor and stops at 30 000. At the top, 74 500 000 +
    // 1 000 000 stops at 74 800 000.
    app.radio.active().hz = app.radio.vfo[0].hz = 500000;
    handle_tuning(app, TuningInput{.down = true});
    EXPECT_EQ(app.radio.active().hz, 30000u);
    app.radio.active().hz = app.radio.vfo[0].hz = 74500000;
    handle_tuning(app, TuningInput{.up = true});
    EXPECT_EQ(app.radio.active().hz, 74800000u);
}

TEST_F(KeysFixture, StoredFrequencyAboveTheRangeComesDownToTheTopLimit) {
    // Loaded unchecked from the settings; neither direction may wrap around.
    for (const TuningInput input : {TuningInput{.wheel = 1.0f}, TuningInput{.wheel = -1.0f},
                                    TuningInput{.up = true}, TuningInput{.down = true}}) {
        // At UINT64_MAX, adding a step would wrap around. Every direction must instead land on the
        // 74 800 000 Hz ceiling.
        app.radio.active().hz = app.radio.vfo[0].hz = UINT64_MAX;
        app.vfo_step = 1000000;
        handle_tuning(app, input);
        EXPECT_EQ(app.radio.active().hz, 74800000u);
    }
}

} // namespace
} // namespace kestrane
