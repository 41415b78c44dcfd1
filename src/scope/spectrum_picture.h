// The real-time spectrum painted on the CPU into one RGBA picture, shown as one
// textured quad: a software rasteriser draws the thousands of thin triangles of an
// anti-aliased polyline far slower than one picture of the same pixels.
#pragma once

#include "waterfall_texture.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kestrane {

// What the picture lies on, seen in its rounded corners (the picture is opaque).
struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// Paints the plot into `rgba` (width x height, opaque, row 0 at the top): the
// ground with its rounded corners over `under`, the grid of 10 x 4, the marker of the
// operating frequency in column `marker` (none when off the display), and the
// trace, one step per point (the last point lies a step short of the right edge),
// full scale at 160, 1.5 pixels wide with a pixel of anti-aliasing.
void paint_spectrum(std::span<const std::uint8_t> spectrum, int width, int height, std::optional<int> marker,
                    Rgb8 under, std::vector<std::uint8_t>& rgba);

// Rows [y0, y1) of one column.
struct ColumnRows {
    int y0 = 0, y1 = 0;
    bool empty() const { return y1 <= y0; }
    // The rows of both, an empty side adding none.
    ColumnRows joined(ColumnRows other) const {
        if (other.empty()) return *this;
        return empty() ? other : ColumnRows{std::min(y0, other.y0), std::max(y1, other.y1)};
    }
};

// The spectrum's picture and its texture: painted and uploaded again only when the
// line, the size or the marker changed (an upload is damage to redraw).
struct SpectrumPicture {
    WaterfallTexture* gpu = nullptr; // the window's; absent without a screen
    std::optional<unsigned int> texture;
    std::vector<std::uint8_t> rgba;
    // The ground under the trace; the rows of each column the trace in `rgba` was
    // painted over (the rest is ground); scratch kept for its memory, all zeros.
    std::vector<std::uint8_t> ground;
    std::vector<ColumnRows> painted_rows;
    std::vector<float> cover;
    // What the texture shows.
    std::vector<std::uint8_t> painted_from;
    int width = 0, height = 0;
    std::optional<int> marker;
    Rgb8 under;
};

// The texture showing `spectrum` at this size, marker and ground, or nothing when there
// is no GPU or it refused the picture (the caller then draws it another way).
std::optional<unsigned int> show_spectrum(SpectrumPicture& picture, std::span<const std::uint8_t> spectrum,
                                          int width, int height, std::optional<int> marker, Rgb8 under);

} // namespace kestrane
