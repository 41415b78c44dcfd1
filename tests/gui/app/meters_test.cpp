/*
 * Checks the meter helpers against written-out readings: each meter kind's text and number of lit
 * segments for a raw 0 to 255 reading, the S-meter text colour ramp, and each segment's colour by
 * its position and whether it is lit. Every case looks up its kind's spec, so lit_segments gets
 * that meter's full scale and a failure prints the meter's label with the reading.
 */
#include "gui/app/meters.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

struct MeterCase {
    MeterKind kind;
    std::uint8_t reading;
    const char* text;
    // The expected lit_segments count; no case expects more than 24.
    int lit;
};

TEST(Meters, TextsAndLitSegments) {
    // The cases sit on each kind's edges, and a reading past a meter's top keeps its top text and
    // 24 segments. For example, Po 213 and 255 both read 100W, and SWR above 120 reads >3.0.
    const MeterCase cases[] = {
        {MeterKind::S, 0, "S0", 0},
        {MeterKind::S, 12, "S0", 1},
        {MeterKind::S, 13, "S1", 1},
        {MeterKind::S, 65, "S5", 6},
        {MeterKind::S, 119, "S9", 12},
        {MeterKind::S, 120, "S9 +0dB", 12},
        {MeterKind::S, 121, "S9 +0dB", 12},
        {MeterKind::S, 241, "S9 +60dB", 24},
        {MeterKind::S, 255, "S9 +67dB", 24},
        {MeterKind::Po, 0, "0W", 0},
        {MeterKind::Po, 1, "0W", 0},
        {MeterKind::Po, 2, "1W", 0},
        {MeterKind::Po, 107, "50W", 12},
        {MeterKind::Po, 213, "100W", 24},
        {MeterKind::Po, 255, "100W", 24},
        {MeterKind::Swr, 0, "1.0", 0},
        {MeterKind::Swr, 6, "1.1", 1},
        {MeterKind::Swr, 60, "2.0", 12},
        {MeterKind::Swr, 90, "2.5", 18},
        {MeterKind::Swr, 120, "3.0", 24},
        {MeterKind::Swr, 121, ">3.0", 24},
        {MeterKind::Swr, 255, ">3.0", 24},
        {MeterKind::Alc, 0, "0%", 0},
        {MeterKind::Alc, 60, "50%", 12},
        {MeterKind::Alc, 120, "100%", 24},
        {MeterKind::Alc, 255, "100%", 24},
        {MeterKind::Comp, 0, "0dB", 0},
        {MeterKind::Comp, 210, "25dB", 24}, // 25.5 rounds to 26, then the cap
        {MeterKind::Comp, 255, "25dB", 24},
    };
    for (const MeterCase& c : cases) {
        // The spec gives the full scale passed to lit_segments and the label used in the failure
        // message.
        const MeterSpec& meter = meter_spec(c.kind);
        EXPECT_EQ(meter_text(c.kind, c.reading), c.text) << meter.label << " " << int(c.reading);
        EXPECT_EQ(lit_segments(meter.full_scale, c.reading), c.lit) << meter.label << " " << int(c.reading);
    }
}

// Readings of 241 and above share the red end, and 0 is the green end.
TEST(Meters, SMeterTextColourRunsGreenGoldRed) {
    EXPECT_EQ(s_meter_text_colour(0), (Colour{0, 230, 118}));
    EXPECT_EQ(s_meter_text_colour(241), (Colour{255, 0, 40}));
    EXPECT_EQ(s_meter_text_colour(255), (Colour{255, 0, 40}));
    // Between the ends, written out (truncated channels): green to gold below half scale, gold to red above.
    const std::pair<std::uint8_t, Colour> between[] = {
        {60, {126, 222, 59}},
        {120, {253, 215, 0}},
        {121, {255, 214, 0}},
        {180, {255, 108, 19}},
    };
    for (const auto& [reading, colour] : between)
        EXPECT_EQ(s_meter_text_colour(reading), colour) << int(reading);
    // Other meters go through meter_text_colour with their spec, so SWR at reading 10 is checked
    // apart from the S-meter ramp.
    EXPECT_EQ(meter_text_colour(meter_spec(MeterKind::Swr), 10), (Colour{245, 0, 87}));
}

// Segments 0 to 13 are green, 14 to 19 gold and 20 to 23 red. An unlit segment takes a dark shade
// of its band's colour.
TEST(Meters, SegmentColoursByPosition) {
    EXPECT_EQ(segment_colour(0, true), (Colour{0, 230, 118}));
    EXPECT_EQ(segment_colour(13, true), (Colour{0, 230, 118}));
    EXPECT_EQ(segment_colour(14, true), (Colour{255, 215, 0}));
    EXPECT_EQ(segment_colour(19, false), (Colour{55, 45, 10}));
    EXPECT_EQ(segment_colour(20, true), (Colour{255, 40, 40}));
    EXPECT_EQ(segment_colour(23, false), (Colour{55, 15, 15}));
    EXPECT_EQ(segment_colour(0, false), (Colour{10, 45, 25}));
}

} // namespace
} // namespace kestrane
