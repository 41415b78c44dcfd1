// The frequency scale: the finest step whose labels keep apart, in kHz.
#include "scope/frequency_scale.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

// Gives each byte 6 points, so "14071.5" measures 42 and a character of several bytes counts once
// per byte.
float six_per_byte(std::string_view text) {
    return 6.0f * static_cast<float>(text.size());
}

TEST(FrequencyScale, TheFinestStepWhoseLabelsKeepApart) {
    struct Case {
        const char* name;
        ScopeRange range;
        float width;
        std::vector<std::string> labels;
        // The x of the first tick comes from its distance above the range's low edge: 14050 kHz
        // lies 1000 Hz above 14049 kHz, and 480 points over 50000 Hz is 0.0096 a hertz, so 9.6.
        float first_x;
    };
    // At 0.0096 points a hertz, a 5 kHz step puts ticks 48 points apart, enough for a five-byte
    // label's 30 points plus the 6 the check below adds; the last case starts at 225.6 because 0
    // Hz lies 470000 Hz above its low edge of -470 kHz, and 470000 × 480 / 1000000 is 225.6.
    const Case cases[] = {
        {"±25 kHz over 480 points: every 5 kHz",
         {14074000, 50000},
         480.0f,
         {"14050", "14055", "14060", "14065", "14070", "14075", "14080", "14085", "14090", "14095"},
         9.6f},
        {"±2.5 kHz: every 500 Hz",
         {14074000, 5000},
         480.0f,
         {"14071.5", "14072", "14072.5", "14073", "14073.5", "14074", "14074.5", "14075", "14075.5", "14076",
          "14076.5"},
         0.0f},
        {"the real radio's fixed 1.8-2.0 MHz: every 20 kHz",
         {1900000, 200000},
         480.0f,
         {"1800", "1820", "1840", "1860", "1880", "1900", "1920", "1940", "1960", "1980", "2000"},
         0.0f},
        {"narrower: coarser", {14074000, 50000}, 200.0f, {"14050", "14060", "14070", "14080", "14090"}, 4.0f},
        {"the edges of the range are included",
         {7050000, 100000},
         480.0f,
         {"7000", "7010", "7020", "7030", "7040", "7050", "7060", "7070", "7080", "7090", "7100"},
         0.0f},
        {"nothing below 0 Hz",
         {30000, 1000000},
         480.0f,
         {"0", "50", "100", "150", "200", "250", "300", "350", "400", "450", "500"},
         225.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ticks = frequency_scale(c.range, c.width, 3.0f, six_per_byte);
        std::vector<std::string> labels;
        for (const ScaleTick& t : ticks) labels.push_back(t.label);
        EXPECT_EQ(labels, c.labels);
        // Stops the case before front() is read from an empty result.
        ASSERT_FALSE(ticks.empty());
        EXPECT_NEAR(ticks.front().x, c.first_x, 1e-3);
        // Neighbours never closer than their labels and the gaps.
        for (std::size_t i = 1; i < ticks.size(); ++i)
            EXPECT_GE(ticks[i].x - ticks[i - 1].x + 1e-3f,
                      six_per_byte(ticks[i].label) + 6.0f); // float rounding
    }
    // No span, no width, or a display of 10 points (less than the 30 a five-byte label such as
    // 14050 takes): each of these gives no ticks at all.
    EXPECT_TRUE(frequency_scale({14074000, 0}, 480.0f, 3.0f, six_per_byte).empty());
    EXPECT_TRUE(frequency_scale({14074000, 50000}, 0.0f, 3.0f, six_per_byte).empty());
    EXPECT_TRUE(frequency_scale({14074000, 50000}, 10.0f, 3.0f, six_per_byte).empty());
}

// Trailing zeros of the kHz fraction are dropped and whole kHz carry no point: 7074500 Hz is
// 7074.5, and 1 Hz is 0.001.
TEST(FrequencyScale, KilohertzInTheShortestExactForm) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {1800000, "1800"}, {7074500, "7074.5"}, {7074250, "7074.25"}, {16300, "16.3"}, {1, "0.001"},
        {0, "0"},          {74800000, "74800"},
    };
    for (const auto& [hz, text] : cases) EXPECT_EQ(khz_label(hz), text) << hz;
}

} // namespace
} // namespace kestrane
