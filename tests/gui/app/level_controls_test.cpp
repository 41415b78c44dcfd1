/*
 * Checks the level sliders' helpers: the percent text for a 0–255 level, the mapping from a
 * pointer x along the track to a level, the table of controls, and how `set_level` writes the
 * record and sends one command per control.
 */
#include "gui/app/level_controls.h"
#include "helpers/panels_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrane {
namespace {

using test_support::CommandProbe;

TEST(Levels, ValueTextIsTheNearestWholePercent) {
    // The percent is level / 255 × 100 rounded: 2 gives 0.78, which rounds to 1; 127 gives 49.8,
    // which rounds to 50; 254 gives 99.6, which rounds to 100.
    const std::pair<std::uint8_t, const char*> cases[] = {
        {0, "0 %"},    {1, "0 %"},    {2, "1 %"},     {3, "1 %"},
        {127, "50 %"}, {128, "50 %"}, {254, "100 %"}, {255, "100 %"},
    };
    for (const auto& [level, text] : cases) EXPECT_EQ(level_text(level), text) << int(level);
}

TEST(Levels, PointerMapsAlongTheTrackAndClampsBeyondIt) {
    const float left = 100.0f;
    const float width = 300.0f;
    // The level is (x − left) / width × 255, clamped to 0–255. At 250 that is 150 / 300 × 255 =
    // 127.5, which becomes 128.
    const std::pair<float, int> cases[] = {
        {100.0f, 0},   // left edge
        {40.0f, 0},    // beyond the left edge, as during a drag
        {400.0f, 255}, // right edge
        {900.0f, 255}, // beyond the right edge
        {250.0f, 128}, // 127.5 rounds away from zero
        {101.0f, 1},   // 0.85
        {100.5f, 0},   // 0.425
    };
    for (const auto& [x, level] : cases) EXPECT_EQ(level_at(x, left, width), level) << x;
    // A zero-width track and a NaN pointer both give 0 rather than a division result.
    EXPECT_EQ(level_at(150.0f, left, 0.0f), 0);
    EXPECT_EQ(level_at(std::numeric_limits<float>::quiet_NaN(), left, width), 0);
}

TEST(Levels, TableHoldsElevenDistinctLevelsRedForTransmit) {
    std::vector<std::uint8_t RadioState::*> seen;
    for (const LevelControl& control : kLevelControls) {
        for (auto member : seen) EXPECT_NE(member, control.level) << control.label;
        seen.push_back(control.level);
        // Only these two transmit-side labels take the transmit colour; every other control uses
        // the receive colour.
        const bool transmit_side = std::string(control.label) == "Puissance Émission RF" ||
                                   std::string(control.label) == "Modulation Carte Son USB (TX)";
        EXPECT_EQ(control.colour, transmit_side ? kTransmitLevelColour : kReceiveLevelColour)
            << control.label;
    }
}

TEST(Levels, EachControlSendsItsOwnCommandWithTheNewValue) {
    // Listed in table order, so the drain also proves that each control sends its own command.
    const std::vector<RadioCommand> expected = {
        cmd::SetAfGain{7},  cmd::SetRfGain{7},     cmd::SetSquelch{7},     cmd::SetNbLevel{7},
        cmd::SetNrLevel{7}, cmd::SetMicGain{7},    cmd::SetCompLevel{7},   cmd::SetMonitorLevel{7},
        cmd::SetRfPower{7}, cmd::SetUsbAfLevel{7}, cmd::SetUsbModLevel{7},
    };
    AppState app = test_support::quiet_app();
    CommandProbe probe(app);
    for (const LevelControl& control : kLevelControls) {
        set_level(app, control, 7);
        EXPECT_EQ(app.radio.*control.level, 7) << control.label;
    }
    EXPECT_TRUE(test_support::stamped(app));
    EXPECT_EQ(probe.drain(), expected);
}

TEST(Levels, UnchangedLevelSendsNothing) {
    AppState app = test_support::quiet_app();
    CommandProbe probe(app);
    // The first control is AF gain; setting it to its current value sends nothing and stamps
    // nothing.
    set_level(app, kLevelControls[0], app.radio.af_gain);
    EXPECT_TRUE(probe.drain().empty());
    EXPECT_FALSE(test_support::stamped(app));
}

} // namespace
} // namespace kestrane
