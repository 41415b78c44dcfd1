// The scope window's controls on the application record: tuning by a click,
// the span selector's text, the stream button and the palette choice.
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
        app.frequency = app.frequency_a = c.frequency;
        app.scope.span = c.span;
        tune_by_click(app, 100.0f, 575.0f, c.x);
        EXPECT_EQ(app.frequency, c.tuned);
        EXPECT_EQ(app.frequency_a, c.tuned);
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
    EXPECT_EQ(app.frequency, 14074000u);
    EXPECT_FALSE(test_support::stamped(app));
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
