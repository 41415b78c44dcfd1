// The spectrum painted on the CPU: where the trace, the grid and the marker fall,
// the opaque rounded ground, and a texture uploaded only when the picture changes.
#include "helpers/recording_texture.h"
#include "scope/spectrum_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kestrane {
namespace {

constexpr int kWidth = 200, kHeight = 80;
constexpr Rgb8 kUnder{25, 25, 30};
using Pixel = std::array<int, 4>;
constexpr Pixel kGroundPixel{10, 12, 10, 255};

struct Painted {
    int width, height;
    std::vector<std::uint8_t> rgba;
    Pixel at(int x, int y) const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // How far the pixel went from the ground towards the trace's green (0 to 1).
    double green(int x, int y) const { return (at(x, y)[1] - 12) / (230.0 - 12.0); }
};

Painted paint(const std::vector<std::uint8_t>& spectrum, std::optional<int> marker = std::nullopt,
              int width = kWidth, int height = kHeight) {
    Painted out{width, height, {}};
    paint_spectrum(spectrum, width, height, marker, kUnder, out.rgba);
    return out;
}

// A line of 100 points over 200 pixels: point i at x = 2i.
std::vector<std::uint8_t> flat(std::uint8_t level) {
    return std::vector<std::uint8_t>(100, level);
}

TEST(SpectrumPicture, AFlatLineCoversItsTwoRowsAndNothingElse) {
    // 48 of 160 is 30 % of 80 pixels up: the line at y = 56, between rows 55 and 56.
    const Painted p = paint(flat(48));
    for (int x : {5, 33, 150}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(p.green(x, 55), 0.75, 0.01);
        EXPECT_NEAR(p.green(x, 56), 0.75, 0.01);
        EXPECT_EQ(p.at(x, 54), kGroundPixel);
        EXPECT_EQ(p.at(x, 57), kGroundPixel);
    }
    // The last point (x = 198) lies a step short of the right edge, which stays bare.
    EXPECT_NEAR(p.green(197, 55), 0.75, 0.01);
    EXPECT_EQ(p.at(kWidth - 1, 55), kGroundPixel);
}

TEST(SpectrumPicture, ASpikeIsDrawnWithoutGapsUpToItsTop) {
    std::vector<std::uint8_t> line = flat(0);
    line[50] = 160; // full scale: x = 100, the top row
    const Painted p = paint(line);
    for (int y = 0; y < kHeight; ++y) {
        double best = 0;
        for (int x = 96; x <= 104; ++x) best = std::max(best, p.green(x, y));
        EXPECT_GT(best, 0.7) << "row " << y;
    }
    // Beyond full scale the trace stays at the top.
    line[50] = 255;
    EXPECT_EQ(paint(line).rgba, p.rgba);
}

TEST(SpectrumPicture, GridMarkerAndRoundedCornersOverTheGround) {
    const Painted p = paint({}, 37);
    // The ground is opaque everywhere: its rounded corners show what lies under it.
    for (std::size_t a = 3; a < p.rgba.size(); a += 4) ASSERT_EQ(p.rgba[a], 255);
    EXPECT_EQ(p.at(0, 0), (Pixel{kUnder.r, kUnder.g, kUnder.b, 255}));
    EXPECT_EQ(p.at(kWidth - 1, kHeight - 1), (Pixel{kUnder.r, kUnder.g, kUnder.b, 255}));
    EXPECT_EQ(p.at(4, 4), kGroundPixel);
    EXPECT_EQ(p.at(0, 10), kGroundPixel);
    // Grid lines every tenth across (x = 20, 40...) and every quarter down (y = 20, 40, 60).
    EXPECT_EQ(p.at(20, 10), (Pixel{25, 30, 25, 255}));
    EXPECT_EQ(p.at(21, 10), kGroundPixel);
    EXPECT_EQ(p.at(10, 60), (Pixel{25, 30, 25, 255}));
    // The marker's yellow in its column only.
    EXPECT_EQ(p.at(37, 10), (Pixel{185, 171, 42, 255}));
    EXPECT_EQ(p.at(36, 10), kGroundPixel);
    EXPECT_EQ(p.at(38, 10), kGroundPixel);
    // A marker off the picture, or none, paints nothing.
    EXPECT_EQ(paint({}, kWidth).rgba, paint({}).rgba);
    EXPECT_EQ(paint({}, -1).rgba, paint({}).rgba);
}

TEST(SpectrumPicture, OddSizesAndLinesPaintSafely) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> line;
        int width, height;
    };
    const Case cases[] = {
        {"no pixels", flat(40), 0, 0},
        {"no rows", flat(40), 10, 0},
        {"one pixel", flat(40), 1, 1},
        {"one point", {80}, 30, 20},
        {"more points than pixels", flat(160), 7, 80},
        {"negative size", flat(40), -5, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Painted p = paint(c.line, 0, c.width, c.height);
        EXPECT_EQ(p.rgba.size(), static_cast<std::size_t>(std::max(c.width, 0) * std::max(c.height, 0) * 4));
    }
    // A single point is a dot where it lies.
    const Painted dot = paint({80}, std::nullopt, 30, 20);
    EXPECT_GT(dot.green(0, 9), 0.5);
    EXPECT_EQ(dot.at(5, 9), kGroundPixel);
}

TEST(SpectrumPicture, UploadsOnlyWhenThePictureChanges) {
    test_support::RecordingTexture gpu;
    SpectrumPicture picture;
    EXPECT_EQ(show_spectrum(picture, flat(40), kWidth, kHeight, 10, kUnder), std::nullopt) << "no GPU";
    picture.gpu = &gpu;
    const auto first = show_spectrum(picture, flat(40), kWidth, kHeight, 10, kUnder);
    ASSERT_TRUE(first);
    ASSERT_EQ(gpu.uploads.size(), 1u);
    EXPECT_EQ(gpu.uploads[0].rgba, paint(flat(40), 10).rgba);
    EXPECT_EQ(show_spectrum(picture, flat(40), kWidth, kHeight, 10, kUnder), first);
    EXPECT_EQ(gpu.uploads.size(), 1u) << "the same picture again";

    struct Change {
        const char* what;
        std::vector<std::uint8_t> line;
        int width;
        std::optional<int> marker;
        Rgb8 under;
    };
    const Change changes[] = {
        {"another line", flat(41), kWidth, 10, kUnder},
        {"another width", flat(41), kWidth - 1, 10, kUnder},
        {"the marker moved", flat(41), kWidth - 1, 11, kUnder},
        {"the marker went", flat(41), kWidth - 1, std::nullopt, kUnder},
        {"another ground under it", flat(41), kWidth - 1, std::nullopt, Rgb8{0, 0, 0}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const std::size_t before = gpu.uploads.size();
        EXPECT_TRUE(show_spectrum(picture, c.line, c.width, kHeight, c.marker, c.under));
        EXPECT_EQ(gpu.uploads.size(), before + 1);
    }
    // Refused by the GPU: nothing to draw with, and tried again the next time.
    gpu.refuse = true;
    EXPECT_EQ(show_spectrum(picture, flat(42), kWidth, kHeight, 10, kUnder), std::nullopt);
    gpu.refuse = false;
    EXPECT_TRUE(show_spectrum(picture, flat(42), kWidth, kHeight, 10, kUnder));
}

// Painted in place over the last picture, each line gives the texture the same
// pixels as a picture painted afresh: nothing of an earlier trace stays, and the
// rows sent cover every change.
TEST(SpectrumPicture, EachLineInPlaceMatchesAFreshPicture) {
    test_support::RecordingTexture gpu;
    SpectrumPicture picture;
    picture.gpu = &gpu;
    std::vector<std::uint8_t> spike = flat(10), comb(100), ramp(100);
    spike[50] = 150;
    for (std::size_t i = 0; i < comb.size(); ++i) comb[i] = i % 2 ? 160 : 0;
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i);
    const std::vector<std::uint8_t> lines[] = {flat(40), spike, flat(80), comb, ramp, flat(0), {120}, spike};
    for (std::size_t n = 0; n < std::size(lines); ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(show_spectrum(picture, lines[n], kWidth, kHeight, 10, kUnder));
        EXPECT_EQ(gpu.pixels, paint(lines[n], 10).rgba);
    }
    EXPECT_TRUE(std::any_of(gpu.uploads.begin(), gpu.uploads.end(), [](const auto& u) { return !u.whole; }))
        << "some lines sent only their rows";
}

} // namespace
} // namespace kestrane
