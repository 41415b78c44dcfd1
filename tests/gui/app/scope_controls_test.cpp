// The scope window's controls on the application record: tuning by a click,
// the span selector's text, the stream button and the palette choice.
#include "gui/app/intake.h"
#include "gui/app/scope_controls.h"
#include "helpers/panels_probe.h"
#include "scope/waterfall.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

TEST(ClickToTune, TheImageSpansTheFrequencyPlusMinusHalfTheSpan) {
    struct Case {
        const char* name;
        std::uint64_t frequency;
        std::uint32_t span;
        float x; // on an image from 100 to 575
        std::uint64_t tuned;
        bool sent;
    };
    const Case cases[] = {
        {"left edge", 14074000, 50000, 100.0f, 14049000, true},
        {"right edge", 14074000, 50000, 575.0f, 14099000, true},
        {"30 % of the width", 14074000, 50000, 100.0f + 0.3f * 475.0f, 14064000, true},
        {"exact centre: no change, nothing sent", 14074000, 50000, 337.5f, 14074000, false},
        {"centre still rounds to whole kHz", 14074600, 50000, 337.5f, 14075000, true},
        {"a negative sum saturates to 0, then clamps to 30 kHz", 30200, 1000000, 100.0f, 30000, true},
        {"above the range clamps to 74.8 MHz", 74790000, 1000000, 575.0f, 74800000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState app = test_support::quiet_app();
        test_support::CommandProbe probe(app);
        app.radio.active().hz = app.radio.vfo[0].hz = c.frequency;
        app.scope.span = c.span;
        tune_by_click(app, 100.0f, 575.0f, c.x);
        EXPECT_EQ(app.radio.active().hz, c.tuned);
        EXPECT_EQ(app.radio.vfo[0].hz, c.tuned);
        const auto commands = probe.drain();
        if (c.sent) {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0], RadioCommand(cmd::SetFrequency{c.tuned}));
        } else {
            EXPECT_TRUE(commands.empty());
        }
    }
    EXPECT_EQ(click_frequency(30200, 1000000, 0.0f, 10.0f, 0.0f), 0u);
    // An image without width stands for nothing: no tuning at all.
    AppState app = test_support::quiet_app();
    tune_by_click(app, 50.0f, 50.0f, 50.0f);
    EXPECT_EQ(app.radio.active().hz, 14074000u);
    EXPECT_FALSE(test_support::stamped(app));
}

TEST(ClickToTune, AFixedRangeFromTheRadioIsTunedOverItsEdgesNotAroundTheFrequency) {
    struct Case {
        const char* name;
        float x; // on an image from 100 to 500
        std::uint64_t tuned;
    };
    // The real radio's header: fixed, 1.8 to 2.0 MHz, while tuned to 1.85 MHz.
    const Case cases[] = {
        {"left edge", 100.0f, 1800000},
        {"right edge", 500.0f, 2000000},
        {"a quarter: the frequency itself, nothing sent", 200.0f, 1850000},
        {"middle", 300.0f, 1900000},
        {"rounded to whole kHz", 300.9f, 1900000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState app = test_support::quiet_app();
        test_support::CommandProbe probe(app);
        app.radio.active().hz = app.radio.vfo[0].hz = 1850000;
        app.scope.axis = ScopeAxis{ScopeMode::Fixed, 1800000, 2000000, false};
        tune_by_click(app, 100.0f, 500.0f, c.x);
        EXPECT_EQ(app.radio.active().hz, c.tuned);
        EXPECT_EQ(probe.drain().size(), c.tuned == 1850000 ? 0u : 1u);
    }
    // Centre mode: the radio's centre stands in the middle, its span across.
    AppState app = test_support::quiet_app();
    app.scope.axis = ScopeAxis{ScopeMode::Centre, 7100000, 5000, false};
    tune_by_click(app, 0.0f, 100.0f, 0.0f);
    EXPECT_EQ(app.radio.active().hz, 7095000u);
}

TEST(SpanSelector, ShowsTheRadiosOwnSpanOrFixedRange) {
    struct Case {
        const char* name;
        std::optional<ScopeAxis> axis;
        const char* text;
        std::optional<std::uint32_t> marked;
    };
    const Case cases[] = {
        {"no header: the setting", std::nullopt, "±25 kHz", 50000},
        {"centre mode: the radio's span", ScopeAxis{ScopeMode::Centre, 7100000, 5000, false}, "±5 kHz",
         10000},
        {"fixed: the two edges", ScopeAxis{ScopeMode::Fixed, 1800000, 2000000, false}, "1800-2000 kHz",
         std::nullopt},
        {"fixed, fractions of kHz", ScopeAxis{ScopeMode::Fixed, 7074500, 7076000, true}, "7074.5-7076 kHz",
         std::nullopt},
    };
    for (const Case& c : cases) {
        ScopeState scope;
        scope.axis = c.axis;
        EXPECT_EQ(span_selector_text(scope), c.text) << c.name;
        EXPECT_EQ(shown_span(scope), c.marked) << c.name;
    }
}

TEST(SpanSelector, ChoosingASpanSetsItOnTheRadioAndTheRadiosSweepsAreTakenBack) {
    AppState app = test_support::quiet_app();
    test_support::CommandProbe probe(app);
    app.scope.axis = ScopeAxis{ScopeMode::Fixed, 1800000, 2000000, false};
    choose_span(app, 20000);
    EXPECT_EQ(app.scope.span, 20000u);
    EXPECT_TRUE(test_support::stamped(app));
    EXPECT_EQ(probe.drain(), std::vector<RadioCommand>{cmd::SetScopeSpan{20000}});
    // Until the radio's sweeps show it: centred on the frequency with the span chosen.
    EXPECT_EQ(shown_range(app), (ScopeRange{app.radio.active().hz, 20000}));

    // A sweep still under way shows the old range: not taken inside the guard...
    const auto chosen = *app.scope.span_chosen_at;
    const ev::SpectrumLine old_line{std::vector<std::uint8_t>(475, 3),
                                    ScopeAxis{ScopeMode::Fixed, 1800000, 2000000, false}};
    apply_event(app, old_line, chosen + std::chrono::milliseconds(100));
    EXPECT_EQ(app.scope.axis, std::nullopt);
    EXPECT_EQ(app.scope.spectrum, old_line.points); // the points are shown all the same
    // ...then the radio's word holds: in centre mode its span becomes the setting.
    const ev::SpectrumLine later{std::vector<std::uint8_t>(475, 4),
                                 ScopeAxis{ScopeMode::Centre, 14074000, 50000, false}};
    apply_event(app, later, chosen + std::chrono::milliseconds(600));
    EXPECT_EQ(app.scope.axis, later.axis);
    EXPECT_EQ(app.scope.span, 100000u);
    // A line without a header goes back to the setting around the frequency.
    apply_event(app, ev::SpectrumLine{std::vector<std::uint8_t>(475, 5), std::nullopt},
                chosen + std::chrono::milliseconds(700));
    EXPECT_EQ(shown_range(app), (ScopeRange{app.radio.active().hz, 100000}));
}

TEST(SpanSelector, ClosedTextIsHalfTheSpanInItsShortestForm) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {5000, "±2.5 kHz"},    {10000, "±5 kHz"},      {20000, "±10 kHz"}, {50000, "±25 kHz"},
        {1000000, "±500 kHz"}, {12345, "±6.1725 kHz"}, {0, "±0 kHz"},
    };
    for (const auto& [span, text] : cases) EXPECT_EQ(span_text(span), text) << span;
    EXPECT_EQ(kSpanChoices.front().label, "±2.5 kHz");
    EXPECT_EQ(kSpanChoices[1].label, "±5.0 kHz"); // the list's own text keeps its ".0"
    EXPECT_EQ(kSpanChoices.back().span, 1000000u);
}

TEST(StreamButton, InvertsTheFlagAndTellsTheRadioOnlyWhileConnected) {
    {
        AppState app = test_support::quiet_app();
        toggle_scope_stream(app);
        EXPECT_TRUE(app.scope.enabled);
        EXPECT_TRUE(test_support::stamped(app));
        toggle_scope_stream(app);
        EXPECT_FALSE(app.scope.enabled); // twice while disconnected: as it was, nothing sent
    }
    AppState app = test_support::quiet_app();
    test_support::CommandProbe probe(app);
    toggle_scope_stream(app);
    toggle_scope_stream(app);
    const std::vector<RadioCommand> sent = {cmd::SetScope{true}, cmd::SetScope{false}};
    EXPECT_EQ(probe.drain(), sent);
}

TEST(PaletteCombo, ChoosingTheCurrentPaletteRedrawsOnce) {
    ScopeState scope;
    scope.image.assign(475 * 100 * 4, 7); // not what a redraw gives
    scope.dirty = false;
    choose_palette(scope, 0);
    EXPECT_TRUE(scope.dirty);
    EXPECT_EQ(scope.image[0], 0);
    EXPECT_EQ(scope.image[3], 255);
    choose_palette(scope, 2);
    EXPECT_EQ(scope.waterfall_palette, 2);
}

} // namespace
} // namespace kestrane
