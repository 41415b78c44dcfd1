/*
 * Turns waterfall amplitude bytes into colours in two stages: amplitude_level scales a byte by
 * threshold and contrast to a level in 0..1, and level_colour picks the chosen palette's piecewise
 * formula for that level. build_colour_table runs both for all 256 bytes so drawing needs only a
 * table lookup.
 */
#include "palettes.h"

namespace kestrane {
namespace {

// Clamped to 0..255 and truncated toward zero; a NaN gives 0.
std::uint8_t channel(float x) {
    // Written as a negated comparison so that NaN, being unordered, falls here too.
    if (!(x > 0.0f)) return 0;
    if (x >= 255.0f) return 255;
    return static_cast<std::uint8_t>(x);
}

Rgba rgb(float r, float g, float b) {
    return {channel(r), channel(g), channel(b), 255};
}

// Products are formed left to right as the formulas read; the band constants are floats.
Rgba rainbow(float m) {
    if (m < 0.2f) return rgb(0, 0, m * 5.0f * 64.0f);
    if (m < 0.5f) {
        const float t = (m - 0.2f) * 3.33f;
        // The added channel stays below 100 here (t is under one), so blue stays at most 163 and
        // cannot wrap.
        return {0, channel(t * 200.0f), static_cast<std::uint8_t>(64 + channel(t * 100.0f)), 255};
    }
    if (m < 0.8f) {
        const float t = (m - 0.5f) * 3.33f;
        return {channel(t * 255.0f), static_cast<std::uint8_t>(200 + channel(t * 55.0f)),
                channel(164.0f - t * 164.0f), 255};
    }
    // Green falls from 255 at level 0.8 to 0 at level 1; at 0.9 it is 127.5, truncated to 127.
    return rgb(255, (m - 0.8f) * (-5.0f) * 255.0f + 255.0f, 0);
}

Rgba ice(float m) {
    return rgb(m * m * 180.0f, m * 240.0f, m * 205.0f + 50.0f);
}

Rgba magma(float m) {
    if (m < 0.4f) {
        const float t = m * 2.5f;
        return rgb(t * 80.0f, 0, t * 140.0f);
    }
    if (m < 0.8f) {
        const float t = (m - 0.4f) * 2.5f;
        // Red reaches at most 254 and blue stays at least 40 on this band, so neither sum nor
        // difference wraps.
        return {static_cast<std::uint8_t>(80 + channel(t * 175.0f)), channel(t * 120.0f),
                static_cast<std::uint8_t>(140 - channel(t * 100.0f)), 255};
    }
    const float t = (m - 0.8f) * 5.0f;
    return {255, static_cast<std::uint8_t>(120 + channel(t * 135.0f)), channel(t * 180.0f), 255};
}

Rgba grey(float m) {
    const std::uint8_t g = channel(m * 255.0f);
    return {g, g, g, 255};
}

} // namespace

float amplitude_level(std::uint8_t v, float threshold, float contrast) {
    // Example: v = 100, threshold 25, contrast 1 gives 75 / 160 = 0.46875.
    const float m = ((static_cast<float>(v) - threshold) * contrast) / 160.0f;
    if (!(m > 0.0f)) return 0.0f; // a NaN threshold or contrast draws the lowest colour
    return m > 1.0f ? 1.0f : m;
}

Rgba level_colour(WaterfallPalette palette, float m) {
    switch (palette) {
    case WaterfallPalette::Rainbow:
        return rainbow(m);
    case WaterfallPalette::Ice:
        return ice(m);
    case WaterfallPalette::Magma:
        return magma(m);
    case WaterfallPalette::Grey:
        // Grey, and any value outside the four listed, falls through to the grey ramp below.
        break;
    }
    return grey(m);
}

ColourTable build_colour_table(WaterfallPalette palette, float threshold, float contrast) {
    ColourTable table{};
    for (std::size_t v = 0; v < table.size(); ++v)
        table[v] = level_colour(palette, amplitude_level(static_cast<std::uint8_t>(v), threshold, contrast));
    return table;
}

} // namespace kestrane
