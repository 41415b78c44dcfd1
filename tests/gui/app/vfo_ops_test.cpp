/*
 * Tests the VFO operations on an AppState built by the test helpers: swapping and equalizing the
 * two VFOs, toggling split, turning the tuning knob by drag distance, picking the step from a
 * clicked digit, and the step, frequency and offset texts. A CommandProbe attached to the state
 * collects the radio commands each operation queues. Each drain() hands back only what was queued
 * since the previous drain, so each test checks both the changed state and the commands that step
 * sent.
 */
#include "gui/app/vfo_ops.h"
#include "helpers/distinct_state.h"
#include "helpers/panels_probe.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrane {
namespace {

using Commands = std::vector<RadioCommand>;

// Two VFOs that differ in every field: A on 7.1 MHz LSB, filter 2, no data; B on 14.2 MHz USB,
// filter 3, data. A copy or swap therefore shows in each field.
AppState two_vfos() {
    return test_support::radio_record(
        {.a = {7100000, Mode::Lsb, 2, false}, .b = {14200000, Mode::Usb, 3, true}},
        test_support::quiet_app());
}

TEST(SwapVfo, ShowsTheOtherVfoAndSelectsIt) {
    AppState app = two_vfos();
    test_support::CommandProbe probe(app);
    swap_vfo(app);
    EXPECT_EQ(app.radio.active_vfo, 1);
    EXPECT_EQ(app.radio.active().hz, 14200000u);
    EXPECT_EQ(app.radio.active().mode, Mode::Usb);
    EXPECT_EQ(app.radio.active().filter, 3);
    EXPECT_TRUE(app.radio.active().data);
    EXPECT_EQ(app.radio.vfo[0].hz, 7100000u); // the VFOs themselves are not exchanged
    EXPECT_TRUE(test_support::stamped(app));
    EXPECT_EQ(probe.drain(), (Commands{cmd::SelectVfo{1}}));

    swap_vfo(app);
    EXPECT_EQ(app.radio.active_vfo, 0);
    EXPECT_EQ(app.radio.active().hz, 7100000u);
    EXPECT_EQ(app.radio.active().mode, Mode::Lsb);
    EXPECT_EQ(probe.drain(), (Commands{cmd::SelectVfo{0}}));
}

TEST(EqualizeVfo, CopiesTheActiveVfoOntoTheOther) {
    // The loop runs once with each VFO active, and swap_vfo makes B active. The copied filter is
    // therefore 3 when B is the source and 2 when A is.
    for (std::uint8_t active : {0, 1}) {
        SCOPED_TRACE(int(active));
        AppState app = two_vfos();
        if (active) swap_vfo(app);
        const auto frequency = app.radio.active().hz;
        const auto mode = app.radio.active().mode;
        test_support::CommandProbe probe(app);
        equalize_vfo(app);
        EXPECT_EQ(app.radio.vfo[0].hz, frequency);
        EXPECT_EQ(app.radio.vfo[1].hz, frequency);
        EXPECT_EQ(app.radio.vfo[0].mode, mode);
        EXPECT_EQ(app.radio.vfo[1].mode, mode);
        EXPECT_EQ(app.radio.vfo[0].filter, app.radio.vfo[1].filter);
        EXPECT_EQ(app.radio.vfo[0].data, app.radio.vfo[1].data);
        EXPECT_EQ(app.radio.vfo[0].filter, active ? 3 : 2);
        EXPECT_EQ(app.radio.active_vfo, active);
        EXPECT_EQ(app.radio.active().hz, frequency);
        EXPECT_EQ(probe.drain(), (Commands{cmd::EqualizeVfo{}}));
    }
}

TEST(ToggleSplit, InvertsAndSendsTheNewValue) {
    AppState app = test_support::quiet_app();
    test_support::CommandProbe probe(app);
    toggle_split(app);
    EXPECT_TRUE(app.radio.split);
    EXPECT_TRUE(test_support::stamped(app));
    toggle_split(app);
    EXPECT_FALSE(app.radio.split);
    EXPECT_EQ(probe.drain(), (Commands{cmd::SetSplit{true}, cmd::SetSplit{false}}));
}

TEST(Knob, FivePointsMakeOneStepAndTheRestIsKept) {
    AppState app = test_support::quiet_app();
    app.vfo_step = 100;
    test_support::CommandProbe probe(app);

    // At a 100 Hz step, 12 points to the right make two whole steps of 5 points (+200 Hz) and
    // leave 2 points in knob_drag. The angle moves 0.05 per point, so it reaches 0.6.
    drag_knob(app, 12.0f, 0.0f);
    EXPECT_EQ(app.radio.active().hz, 14074200u);
    EXPECT_FLOAT_EQ(app.knob_drag, 2.0f);
    EXPECT_FLOAT_EQ(app.knob_angle, 0.6f);
    EXPECT_EQ(probe.drain(), (Commands{cmd::SetFrequency{14074200}}));

    // Turning back 3 points leaves 2 - 3 = -1, short of a step. The frequency stays and nothing is
    // queued, while the angle still turns back to 0.45.
    drag_knob(app, -3.0f, 0.0f);
    EXPECT_EQ(app.radio.active().hz, 14074200u);
    EXPECT_FLOAT_EQ(app.knob_drag, -1.0f);
    EXPECT_FLOAT_EQ(app.knob_angle, 0.45f);
    EXPECT_TRUE(probe.drain().empty());

    // Dragging down turns down: -1 - 9 = -10 points, two steps.
    drag_knob(app, 0.0f, 9.0f);
    EXPECT_EQ(app.radio.active().hz, 14074000u);
    EXPECT_FLOAT_EQ(app.knob_drag, 0.0f);
}

TEST(Knob, RightAndUpCancelAgainstLeftAndDown) {
    AppState app = test_support::quiet_app();
    drag_knob(app, 7.0f, 7.0f); // right 7, down 7: no movement
    EXPECT_EQ(app.radio.active().hz, 14074000u);
    EXPECT_FLOAT_EQ(app.knob_angle, 0.0f);
    // Right 3 and up 3 add up to 6 points. That makes one step at the default 10 Hz (14074000 to
    // 14074010) and keeps 1 point.
    drag_knob(app, 3.0f, -3.0f); // right and up: 6 points
    EXPECT_EQ(app.radio.active().hz, 14074010u);
    EXPECT_FLOAT_EQ(app.knob_drag, 1.0f);
}

TEST(Knob, StopsAtTheLimitsWithoutResending) {
    AppState app = test_support::quiet_app();
    // This starts 10 Hz under the 74800000 top limit with a 1 MHz step. Fifty points make ten
    // steps, which are clamped to the limit. The second drag finds the frequency already there and
    // queues nothing.
    app.radio.active().hz = app.radio.vfo[0].hz = 74799990;
    app.vfo_step = 1000000;
    test_support::CommandProbe probe(app);
    drag_knob(app, 50.0f, 0.0f);
    EXPECT_EQ(app.radio.active().hz, 74800000u);
    drag_knob(app, 50.0f, 0.0f);
    EXPECT_EQ(probe.drain(), (Commands{cmd::SetFrequency{74800000}}));
}

TEST(Digits, ClickSetsThePlaceValueAsStep) {
    AppState app = test_support::quiet_app();
    // Digits count from the left of the eight-digit display: index 0 is the 10 MHz place and index
    // 7 the 1 Hz place. A step of 10 MHz has no name of its own.
    click_digit(app, 0);
    EXPECT_EQ(app.vfo_step, 10000000u);
    EXPECT_EQ(step_name(app.vfo_step), "Custom");
    click_digit(app, 7);
    EXPECT_EQ(app.vfo_step, 1u);
    click_digit(app, 3);
    EXPECT_EQ(app.vfo_step, 10000u);
    click_digit(app, 8); // past the last digit: ignored
    EXPECT_EQ(app.vfo_step, 10000u);
}

TEST(Digits, CursorSitsOnTheNearestPlace) {
    struct Case {
        std::uint64_t step;
        std::optional<std::size_t> position;
    };
    // A power of ten maps to its own digit. Other steps land on a neighbouring place, 5000 on the
    // 10 kHz digit and 3000 on the 1 kHz digit. Zero and steps past 10 MHz get no cursor.
    const Case cases[] = {
        {1, 7},
        {10, 6},
        {100, 5},
        {1000, 4},
        {5000, 3},
        {10000, 3},
        {3000, 4},
        {1000000, 1},
        {10000000, 0},
        {0, std::nullopt},
        {100000000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(cursor_position(c.step), c.position);
    }
}

TEST(Texts, StepNames) {
    EXPECT_EQ(step_name(1), "1 Hz");
    EXPECT_EQ(step_name(10), "10 Hz");
    EXPECT_EQ(step_name(100), "100 Hz");
    EXPECT_EQ(step_name(1000), "1 kHz");
    EXPECT_EQ(step_name(10000), "10 kHz");
    EXPECT_EQ(step_name(100000), "100 kHz");
    EXPECT_EQ(step_name(1000000), "1 MHz");
    EXPECT_EQ(step_name(5000), "Custom");
    EXPECT_EQ(step_name(0), "Custom");
}

TEST(Texts, FrequencyIsZeroPaddedAndDotted) {
    // Eight zero-padded digits are shown, with a dot every three from the right, so 7074000 shows
    // as 07.074.000. frequency_digits gives the same digits without dots.
    EXPECT_EQ(frequency_display_text(14074000), "14.074.000");
    EXPECT_EQ(frequency_display_text(7074000), "07.074.000");
    EXPECT_EQ(frequency_display_text(5000), "00.005.000");
    EXPECT_EQ(frequency_digits(7074000), "07074000");
}

TEST(OffsetFrequency, SaturatesInsteadOfWrapping) {
    // The result is signed, so 30000 minus one 1 MHz step gives -970000 instead of wrapping round
    // an unsigned value. Oversized products land beyond the matching limit.
    EXPECT_EQ(offset_frequency(30000, -1, 1000000), -970000);
    EXPECT_GT(offset_frequency(74800000, 1, UINT64_MAX), 74800000);
    EXPECT_LT(offset_frequency(30000, -1, UINT64_MAX), 0);
    // A stored frequency far above the range (loaded unchecked) stays above it either way.
    EXPECT_GT(offset_frequency(UINT64_MAX, 1, 10), 74800000);
    EXPECT_GT(offset_frequency(UINT64_MAX, -1, 10), 74800000);
    EXPECT_LT(offset_frequency(0, -1000000000, UINT64_MAX), 30000);
}

TEST(Knob, FromAFrequencyFarAboveTheRangeLandsOnTheTopLimit) {
    AppState app = test_support::quiet_app();
    app.radio.active().hz = app.radio.vfo[0].hz = UINT64_MAX;
    // One step down from UINT64_MAX is still far above the range. The knob therefore clamps to the
    // 74800000 top limit.
    drag_knob(app, -5.0f, 0.0f); // one step down
    EXPECT_EQ(app.radio.active().hz, 74800000u);
}

} // namespace
} // namespace kestrane
