// The waterfall's four palettes: an amplitude byte through the noise threshold
// and the contrast to a level 0..1, and the level to a colour.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kestrane {

enum class WaterfallPalette : std::uint8_t { Rainbow = 0, Ice = 1, Magma = 2, Grey = 3 };

struct PaletteChoice {
    WaterfallPalette palette;
    std::string_view label;
};

// In the order of the palette selector; the index is the stored value.
inline constexpr std::array<PaletteChoice, 4> kPaletteChoices = {{
    {WaterfallPalette::Rainbow, "Arc-en-ciel (SDR)"},
    {WaterfallPalette::Ice, "Bleu-Cyan (Glace)"},
    {WaterfallPalette::Magma, "Magma (Feu)"},
    {WaterfallPalette::Grey, "Niveaux de Gris"},
}};

// Any stored value above 3 is drawn, and labelled, as Grey.
constexpr WaterfallPalette palette_of(std::uint8_t stored) {
    return stored < kPaletteChoices.size() ? kPaletteChoices[stored].palette : WaterfallPalette::Grey;
}
constexpr std::string_view palette_label(std::uint8_t stored) {
    return kPaletteChoices[static_cast<std::size_t>(palette_of(stored))].label;
}

struct Rgba {
    std::uint8_t r, g, b, a;
    constexpr bool operator==(const Rgba&) const = default;
};

// ((v - threshold) x contrast) / 160, clamped to 0..1, in single precision.
float amplitude_level(std::uint8_t v, float threshold, float contrast);

// The palette's colour for a level, channel by channel as the formulas give it.
Rgba level_colour(WaterfallPalette palette, float m);

// The colour of every amplitude byte for one palette, threshold and contrast.
using ColourTable = std::array<Rgba, 256>;
ColourTable build_colour_table(WaterfallPalette palette, float threshold, float contrast);

} // namespace kestrane
