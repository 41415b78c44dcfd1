// Amplitude to colour: the four palettes at their band edges, and the 256-entry
// table against the per-pixel mapping.
#include "scope/palettes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrane {

// Found by argument-dependent lookup, so beside Rgba rather than in the unnamed namespace.
std::ostream& operator<<(std::ostream& out, Rgba c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

namespace {

struct EdgeCase {
    std::uint8_t amplitude;
    float threshold, contrast;
    WaterfallPalette palette;
    Rgba expected;
};

constexpr auto R = WaterfallPalette::Rainbow;
constexpr auto I = WaterfallPalette::Ice;
constexpr auto M = WaterfallPalette::Magma;
constexpr auto G = WaterfallPalette::Grey;

TEST(Palettes, EdgeCasesOfTheMapping) {
    const EdgeCase cases[] = {
        // At the threshold: level 0, each palette's lowest colour.
        {25, 25.0f, 1.0f, R, {0, 0, 0, 255}},
        {25, 25.0f, 1.0f, I, {0, 0, 50, 255}},
        {25, 25.0f, 3.0f, M, {0, 0, 0, 255}},
        {25, 25.0f, 0.5f, G, {0, 0, 0, 255}},
        // Level 1; Magma stops a step short because (1 - 0.8) x 5 is just below 1 in floats.
        {185, 25.0f, 1.0f, R, {255, 0, 0, 255}},
        {185, 25.0f, 1.0f, I, {180, 240, 255, 255}},
        {185, 25.0f, 1.0f, M, {255, 254, 179, 255}},
        {185, 25.0f, 1.0f, G, {255, 255, 255, 255}},
        // Level 0.5.
        {105, 25.0f, 1.0f, R, {0, 200, 164, 255}},
        {105, 25.0f, 1.0f, I, {45, 120, 152, 255}},
        {105, 25.0f, 1.0f, M, {123, 29, 116, 255}},
        {105, 25.0f, 1.0f, G, {127, 127, 127, 255}},
        // Level exactly 0.8 already belongs to the top band.
        {153, 25.0f, 1.0f, R, {255, 255, 0, 255}},
        {153, 25.0f, 1.0f, M, {255, 120, 0, 255}},
        // Contrast 5 from a threshold of 0: 0 is level 0, 32 already level 1.
        {0, 0.0f, 5.0f, G, {0, 0, 0, 255}},
        {32, 0.0f, 5.0f, G, {255, 255, 255, 255}},
        // Above full scale and below the threshold are clamped.
        {255, 0.0f, 1.0f, R, {255, 0, 0, 255}},
        {10, 150.0f, 5.0f, I, {0, 0, 50, 255}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "v=" << int(c.amplitude) << " threshold=" << c.threshold
                                          << " contrast=" << c.contrast << " palette=" << int(c.palette));
        EXPECT_EQ(level_colour(c.palette, amplitude_level(c.amplitude, c.threshold, c.contrast)), c.expected);
        EXPECT_EQ(build_colour_table(c.palette, c.threshold, c.contrast)[c.amplitude], c.expected);
    }
}

TEST(Palettes, StoredValuesAboveThreeAreGrey) {
    for (std::uint8_t stored : {3, 4, 7, 255}) {
        EXPECT_EQ(palette_of(stored), WaterfallPalette::Grey);
        EXPECT_EQ(palette_label(stored), "Niveaux de Gris");
    }
    EXPECT_EQ(palette_label(0), "Arc-en-ciel (SDR)");
    EXPECT_EQ(palette_label(1), "Bleu-Cyan (Glace)");
    EXPECT_EQ(palette_label(2), "Magma (Feu)");
}

// The table is the per-pixel mapping computed once: it must never draw otherwise.
TEST(Palettes, TableHoldsTheMappingOfEveryAmplitude) {
    for (const PaletteChoice& choice : kPaletteChoices)
        for (float offset : {0.0f, 25.0f, 150.0f, 12.3f, -3.5f})
            for (float gain : {0.5f, 1.0f, 5.0f, 1.7f}) {
                SCOPED_TRACE(::testing::Message()
                             << choice.label << " offset=" << offset << " gain=" << gain);
                const ColourTable table = build_colour_table(choice.palette, offset, gain);
                int wrong = 0;
                for (int v = 0; v < 256; ++v) {
                    const auto byte = static_cast<std::uint8_t>(v);
                    const Rgba mapped = level_colour(choice.palette, amplitude_level(byte, offset, gain));
                    if (table[byte] != mapped && ++wrong <= 3)
                        ADD_FAILURE() << "amplitude " << v << ": " << table[byte] << " instead of " << mapped;
                }
            }
}

TEST(Palettes, ANotANumberDrawsTheLowestColour) {
    EXPECT_EQ(amplitude_level(100, std::nanf(""), 1.0f), 0.0f);
    EXPECT_EQ(build_colour_table(WaterfallPalette::Ice, 25.0f, std::nanf(""))[200], (Rgba{0, 0, 50, 255}));
}

} // namespace
} // namespace kestrane
