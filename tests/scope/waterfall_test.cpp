// The scope model: lines into the spectrum, the history and the picture; the
// picture shifted a row per line must equal a whole redraw; uploads paced.
#include "helpers/recording_texture.h"
#include "scope/waterfall.h"

#include <gtest/gtest.h>

#include <random>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using Line = std::vector<std::uint8_t>;

// A record as start-up builds it: black picture, flat spectrum.
ScopeState built(std::uint64_t width = 475, std::uint64_t height = 100) {
    ScopeState scope;
    scope.waterfall_width = width;
    scope.waterfall_height = height;
    // Four bytes a pixel, row after row; every fourth byte, the alpha, is set to 255 so the
    // picture starts opaque black, the colour row_is_black looks for.
    scope.image.assign(width * height * 4, 0);
    for (std::size_t a = 3; a < scope.image.size(); a += 4) scope.image[a] = 255;
    // One zero per column, which is what the empty-line case expects as the newest spectrum.
    scope.spectrum.assign(width, 0);
    return scope;
}

// Values wrap at 256 through the cast: seed 1 gives 1, 8, 15 and so on, so different seeds give
// different lines.
Line ramp(std::size_t n, std::uint8_t seed) {
    Line line(n);
    for (std::size_t i = 0; i < n; ++i) line[i] = static_cast<std::uint8_t>(seed + i * 7);
    return line;
}

// Row-major RGBA: at width 475, row 1, column 5 starts at byte (475 + 5) × 4 = 1920.
Rgba pixel(const ScopeState& scope, std::size_t row, std::size_t column) {
    const std::uint8_t* p = &scope.image[(row * scope.waterfall_width + column) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool row_is_black(const ScopeState& scope, std::size_t row) {
    for (std::size_t c = 0; c < scope.waterfall_width; ++c)
        if (pixel(scope, row, c) != Rgba{0, 0, 0, 255}) return false;
    return true;
}

// The colour a value must have under the scope's current palette, offset and gain, through the
// same two functions the palettes test checks.
Rgba colour_of(const ScopeState& scope, std::uint8_t v) {
    return level_colour(palette_of(scope.waterfall_palette),
                        amplitude_level(v, scope.waterfall_offset, scope.waterfall_gain));
}

TEST(PushLine, LinesIntoHistoryAndPicture) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::size_t rows, width;
        Line newest;
        std::size_t coloured_rows; // the rows below are black
    };
    std::vector<Line> hundred_and_one;
    for (int i = 0; i < 101; ++i) hundred_and_one.push_back(ramp(475, static_cast<std::uint8_t>(i)));
    // A 500-byte line after 475-byte ones: the width changes, the history restarts with that line
    // alone, and the picture is rebuilt at 500 × 100.
    std::vector<Line> wider = {ramp(475, 1), ramp(475, 2), ramp(500, 3)};
    const Case cases[] = {
        {"101 lines at height 100 keep the newest 100", hundred_and_one, 100, 475, ramp(475, 100), 100},
        {"a 500-byte line after 475-byte lines restarts at 500", wider, 1, 500, ramp(500, 3), 1},
        {"an empty line changes nothing", {Line{}}, 0, 475, Line(475, 0), 0},
        {"two lines leave 98 black rows", {ramp(475, 9), ramp(475, 10)}, 2, 475, ramp(475, 10), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopeState scope = built();
        for (const Line& line : c.lines) push_line(scope, line);
        EXPECT_EQ(scope.history.size(), c.rows);
        EXPECT_EQ(scope.waterfall_width, c.width);
        EXPECT_EQ(scope.spectrum, c.newest);
        ASSERT_EQ(scope.image.size(), c.width * 100 * 4);
        if (c.rows > 0) {
            EXPECT_EQ(scope.history.front(), c.newest);
        }
        for (std::size_t r = 0; r < 100; ++r) {
            if (r < c.coloured_rows) {
                // Row 0 holds the newest line and row r the history's r-th, compared at column 5.
                EXPECT_EQ(pixel(scope, r, 5), colour_of(scope, scope.history[r][5])) << "row " << r;
            } else {
                EXPECT_TRUE(row_is_black(scope, r)) << "row " << r;
            }
        }
    }
    // The first of the 101 is gone; the second is the oldest row.
    ScopeState scope = built();
    for (const Line& line : hundred_and_one) push_line(scope, line);
    EXPECT_EQ(scope.history.back(), hundred_and_one[1]);
}

TEST(PushLine, AnEmptyLineLeavesEverythingAsItWas) {
    ScopeState scope = built();
    push_line(scope, ramp(475, 4));
    // Cleared so the final check shows the empty line did not mark the picture changed.
    scope.dirty = false;
    const ScopeState before = scope;
    push_line(scope, Line{});
    EXPECT_EQ(scope.spectrum, before.spectrum);
    EXPECT_EQ(scope.history, before.history);
    EXPECT_EQ(scope.image, before.image);
    EXPECT_FALSE(scope.dirty);
}

TEST(RenderWaterfall, RowsFollowTheHistoryAndThePalette) {
    ScopeState scope = built(4, 3);
    scope.history = {{25, 105, 153, 185}, {1, 2, 3}}; // the second row is not 4 wide: black
    scope.waterfall_palette = 7;                      // drawn as Grey
    scope.dirty = false;
    render_waterfall(scope);
    EXPECT_TRUE(scope.dirty);
    // These are the Grey colours the palettes test expects for 25, 105 and 185 at threshold 25 and
    // contrast 1, that is levels 0, 0.5 and 1.
    EXPECT_EQ(pixel(scope, 0, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(scope, 0, 1), (Rgba{127, 127, 127, 255}));
    EXPECT_EQ(pixel(scope, 0, 3), (Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(row_is_black(scope, 1));
    EXPECT_TRUE(row_is_black(scope, 2));

    scope.waterfall_palette = 0;
    render_waterfall(scope);
    // Rainbow at levels 0.5 and 0.8 as in the palettes test, redrawn from the same history.
    EXPECT_EQ(pixel(scope, 0, 1), (Rgba{0, 200, 164, 255}));
    EXPECT_EQ(pixel(scope, 0, 2), (Rgba{255, 255, 0, 255}));
}

TEST(RenderWaterfall, AShiftedPictureEqualsAWholeRedrawAfterAnySequence) {
    // A fixed seed, so a failing step repeats on each run.
    std::mt19937 rng(7);
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    ScopeState scope = built(475, 20);
    bool colours_unapplied = false;
    for (int step = 0; step < 3000; ++step) {
        // Actions 0 to 4 are the listed cases; 5 to 19, three quarters of the draws, push a random
        // line of the current width.
        const int action = pick(20);
        // Set by a gain change that was not redrawn and kept through empty lines, which redraw
        // nothing. Any other action clears it, so the first line pushed after such a change is
        // compared against a whole redraw with the new gain.
        colours_unapplied = action == 3 || (action == 4 && colours_unapplied);
        switch (action) {
        case 0: // another width from the radio
            // Widths of 400, 440 or 480, each different from the starting 475.
            push_line(scope,
                      ramp(static_cast<std::size_t>(400 + pick(3) * 40), static_cast<std::uint8_t>(step)));
            break;
        case 1: // the palette combo
            // Values 0 to 5, so 4 and 5 exercise stored values drawn as Grey.
            scope.waterfall_palette = static_cast<std::uint8_t>(pick(6));
            render_waterfall(scope);
            break;
        case 2: // a slider, with the redraw the window does
            scope.waterfall_offset = static_cast<float>(pick(151));
            render_waterfall(scope);
            break;
        case 3: // a colour changed without a redraw: the next line must still come out right
            scope.waterfall_gain = 0.5f + static_cast<float>(pick(10)) * 0.5f;
            break;
        case 4:
            push_line(scope, Line{});
            break;
        default: {
            Line line(scope.waterfall_width);
            for (auto& v : line) v = static_cast<std::uint8_t>(pick(256));
            push_line(scope, line);
        }
        }
        // Checked every 50th step and on each of the last 49, each time against a copy redrawn
        // whole.
        if (!colours_unapplied && (step % 50 == 0 || step > 2950)) {
            ScopeState whole = scope;
            render_waterfall(whole);
            ASSERT_EQ(scope.image, whole.image) << "after step " << step;
        }
    }
}

TEST(RenderWaterfall, AHistoryLongerThanThePictureDrawsItsFirstRowsAndShiftsCorrectly) {
    ScopeState scope = built(3, 2);
    // Three rows for a picture two high: only the first two are drawn.
    scope.history = {{160, 160, 160}, {80, 80, 80}, {0, 0, 0}};
    render_waterfall(scope);
    push_line(scope, Line{40, 40, 40});
    EXPECT_EQ(scope.history.size(), 3u); // held H or more: one row removed for the one added
    ScopeState whole = scope;
    render_waterfall(whole);
    // The shifted picture must equal a redraw that again uses only the first two rows.
    EXPECT_EQ(scope.image, whole.image);
}

TEST(UploadWaterfallTexture, AtMostOnePicturePer33Milliseconds) {
    test_support::RecordingTexture gpu;
    ScopeState scope = built();
    scope.gpu = &gpu;
    const auto start = scope.last_upload;

    // Not before 33 ms after construction.
    EXPECT_FALSE(upload_waterfall_texture(scope, start + 10ms));
    // At exactly 33 ms the upload is allowed, so the bound is inclusive.
    EXPECT_TRUE(upload_waterfall_texture(scope, start + 33ms));
    ASSERT_EQ(gpu.uploads.size(), 1u);
    // A successful upload clears dirty and keeps the GPU's handle.
    EXPECT_FALSE(scope.dirty);
    EXPECT_EQ(scope.texture, gpu.handle);
    // Unchanged: nothing more, however late.
    EXPECT_FALSE(upload_waterfall_texture(scope, start + 2s));

    // Two lines 10 ms apart: the first goes at once, both together 33 ms later.
    const auto t = start + 3s;
    push_line(scope, ramp(475, 1));
    // Three seconds after the last upload, the first line goes at once.
    EXPECT_TRUE(upload_waterfall_texture(scope, t));
    push_line(scope, ramp(475, 2));
    // 10 and 32 ms after the upload at t are both inside the 33 ms window, so the second line
    // waits and next_upload_due reports when it may go.
    EXPECT_FALSE(upload_waterfall_texture(scope, t + 10ms));
    EXPECT_FALSE(upload_waterfall_texture(scope, t + 32ms));
    EXPECT_EQ(next_upload_due(scope), t + 33ms);
    EXPECT_TRUE(upload_waterfall_texture(scope, t + 33ms));
    ASSERT_EQ(gpu.uploads.size(), 3u);
    // The one upload carries the picture with both lines in it.
    EXPECT_EQ(gpu.uploads.back().rgba, scope.image);
    EXPECT_EQ(gpu.uploads[1].handle, gpu.uploads[2].handle) << "same size: updated in place";
    EXPECT_EQ(next_upload_due(scope), std::nullopt);

    // A new width: a new texture of the new size.
    push_line(scope, ramp(500, 3));
    EXPECT_TRUE(upload_waterfall_texture(scope, t + 1s));
    EXPECT_NE(gpu.uploads.back().handle, gpu.uploads[2].handle);
    // The texture size follows the picture: the new width, and the height of 100 set at
    // construction.
    EXPECT_EQ(scope.texture_width, 500);
    EXPECT_EQ(scope.texture_height, 100);

    // A refused picture: no texture, and no retry until the picture changes again.
    gpu.refuse = true;
    push_line(scope, ramp(500, 4));
    EXPECT_FALSE(upload_waterfall_texture(scope, t + 2s));
    EXPECT_FALSE(scope.texture);
    // No due time, though the line was never shown.
    EXPECT_EQ(next_upload_due(scope), std::nullopt);
}

} // namespace
} // namespace kestrane
