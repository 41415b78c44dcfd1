#include "spectrum_picture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kestrane {
namespace {

struct Colour {
    float r, g, b;
};

constexpr float kFullScale = 160.0f;
constexpr Colour kGround{10, 12, 10};
constexpr float kGroundRounding = 4.0f;
constexpr Colour kGrid{25, 30, 25};
// Given as the premultiplied bytes (182, 168, 39, 120): as straight colour, (255,
// 235, 55) at 182 of 255.
constexpr Colour kMarker{255, 235, 55};
constexpr float kMarkerAlpha = 182.0f / 255.0f;
constexpr Colour kTrace{0, 230, 118};
// Full colour up to this far from the trace's line, fading to nothing a pixel further.
constexpr float kTraceCore = 0.25f;

std::uint8_t byte_of(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

// `colour` at `alpha` over the opaque pixel at `p`.
void blend(std::uint8_t* p, Colour colour, float alpha) {
    if (alpha <= 0.0f) return;
    const float c[3] = {colour.r, colour.g, colour.b};
    for (int i = 0; i < 3; ++i) p[i] = byte_of(c[i] * alpha + static_cast<float>(p[i]) * (1.0f - alpha));
}

// How much of the pixel centred at (x, y) the rounded ground covers.
float ground_cover(float x, float y, int width, int height) {
    const float r =
        std::min({kGroundRounding, static_cast<float>(width) / 2, static_cast<float>(height) / 2});
    const float cx = std::clamp(x, r, static_cast<float>(width) - r);
    const float cy = std::clamp(y, r, static_cast<float>(height) - r);
    const float inside = r - std::hypot(x - cx, y - cy);
    // The straight edges: pixel centres lie half a pixel inside.
    const float edge = std::min({x, y, static_cast<float>(width) - x, static_cast<float>(height) - y});
    return std::clamp(std::min(inside, edge) + 0.5f, 0.0f, 1.0f);
}

// A line one pixel wide from `at` (a column or row position) covers the two
// pixels it straddles in proportion.
template <class Paint> void straddle(float at, int count, Paint&& paint) {
    const float whole = std::floor(at);
    const float part = at - whole;
    const int first = static_cast<int>(whole);
    if (first >= 0 && first < count) paint(first, 1.0f - part);
    if (part > 0.0f && first + 1 >= 0 && first + 1 < count) paint(first + 1, part);
}

// The ground with its grid and marker: the same for every line.
void paint_ground(int width, int height, std::optional<int> marker, Rgb8 under,
                  std::vector<std::uint8_t>& rgba) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    const auto w = static_cast<std::size_t>(width);
    rgba.assign(w * static_cast<std::size_t>(height) * 4, 0);
    auto pixel = [&](int x, int y) {
        return &rgba[(static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 4];
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixel(x, y);
            p[0] = under.r, p[1] = under.g, p[2] = under.b, p[3] = 255;
            blend(p, kGround,
                  ground_cover(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, width, height));
        }
    for (int k = 1; k <= 9; ++k)
        straddle(static_cast<float>(k * width) / 10.0f, width, [&](int x, float cover) {
            for (int y = 0; y < height; ++y) blend(pixel(x, y), kGrid, cover);
        });
    for (int k = 1; k <= 3; ++k)
        straddle(static_cast<float>(k * height) / 4.0f, height, [&](int y, float cover) {
            for (int x = 0; x < width; ++x) blend(pixel(x, y), kGrid, cover);
        });
    if (marker && *marker >= 0 && *marker < width)
        for (int y = 0; y < height; ++y) blend(pixel(*marker, y), kMarker, kMarkerAlpha);
}

// The trace over a picture painted by paint_ground. `cover` is all zeros on entry
// and left so; `reach` gets the rows each column's paint may have changed.
void paint_trace(std::span<const std::uint8_t> spectrum, int width, int height,
                 std::vector<std::uint8_t>& rgba, std::vector<float>& cover, std::vector<ColumnRows>& reach) {
    reach.assign(static_cast<std::size_t>(std::max(width, 0)), ColumnRows{});
    if (spectrum.empty() || width <= 0 || height <= 0) return;
    const auto w = static_cast<std::size_t>(width);
    // The trace's cover of each pixel: the nearest segment decides, so joins are
    // not painted twice.
    cover.resize(w * static_cast<std::size_t>(height), 0.0f);
    const float step = static_cast<float>(width) / static_cast<float>(spectrum.size());
    const auto h = static_cast<float>(height);
    auto point_y = [&](std::size_t i) { return h - std::min(spectrum[i] / kFullScale, 1.0f) * h; };
    constexpr float kReach = kTraceCore + 1.0f;
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        const float ax = step * static_cast<float>(i), ay = point_y(i);
        // A single point is a dot; every other point joins the next.
        const bool last = i + 1 == spectrum.size();
        if (last && i > 0) break;
        const float bx = last ? ax : step * static_cast<float>(i + 1), by = last ? ay : point_y(i + 1);
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - kReach)));
        const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max(ax, bx) + kReach)));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min(ay, by) - kReach)));
        const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max(ay, by) + kReach)));
        const float dx = bx - ax, dy = by - ay;
        const float length2 = dx * dx + dy * dy;
        for (int x = x0; x <= x1 && y0 <= y1; ++x) {
            ColumnRows& rows = reach[static_cast<std::size_t>(x)];
            rows = rows.joined({y0, y1 + 1});
        }
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = static_cast<float>(x) + 0.5f - ax, py = static_cast<float>(y) + 0.5f - ay;
                const float t = length2 > 0.0f ? std::clamp((px * dx + py * dy) / length2, 0.0f, 1.0f) : 0.0f;
                const float ex = px - t * dx, ey = py - t * dy;
                const float d2 = ex * ex + ey * ey;
                if (d2 >= kReach * kReach) continue;
                float& c = cover[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
                c = std::max(c, std::min(kReach - std::sqrt(d2), 1.0f));
            }
    }
    // Only where a segment reached: the rest of the cover is still zero.
    for (std::size_t x = 0; x < w; ++x)
        for (int y = reach[x].y0; y < reach[x].y1; ++y) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (cover[i] > 0.0f) blend(&rgba[i * 4], kTrace, cover[i]);
            cover[i] = 0.0f;
        }
}

// The ground again where the last trace was painted.
void erase_trace(SpectrumPicture& picture) {
    const auto w = static_cast<std::size_t>(picture.width);
    for (std::size_t x = 0; x < picture.painted_rows.size() && x < w; ++x)
        for (int y = picture.painted_rows[x].y0; y < picture.painted_rows[x].y1; ++y) {
            const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
            std::copy_n(&picture.ground[i], 4, &picture.rgba[i]);
        }
}

// The rows either trace reached, both in the same picture: what changed.
ColumnRows changed_rows(std::span<const ColumnRows> before, std::span<const ColumnRows> after) {
    ColumnRows all;
    for (std::span<const ColumnRows> side : {before, after})
        for (const ColumnRows& rows : side) all = all.joined(rows);
    return all;
}

} // namespace

void paint_spectrum(std::span<const std::uint8_t> spectrum, int width, int height, std::optional<int> marker,
                    Rgb8 under, std::vector<std::uint8_t>& rgba) {
    paint_ground(width, height, marker, under, rgba);
    std::vector<float> cover;
    std::vector<ColumnRows> reach;
    paint_trace(spectrum, width, height, rgba, cover, reach);
}

std::optional<unsigned int> show_spectrum(SpectrumPicture& picture, std::span<const std::uint8_t> spectrum,
                                          int width, int height, std::optional<int> marker, Rgb8 under) {
    if (!picture.gpu || width <= 0 || height <= 0) return std::nullopt;
    const bool same_ground = picture.width == width && picture.height == height && picture.marker == marker &&
                             picture.under == under;
    if (same_ground && picture.texture &&
        std::equal(spectrum.begin(), spectrum.end(), picture.painted_from.begin(),
                   picture.painted_from.end()))
        return picture.texture;
    // The same ground: only the rows either trace reached change, and only they go to the GPU.
    const bool in_place = same_ground && picture.texture && !picture.ground.empty() &&
                          picture.rgba.size() == picture.ground.size();
    if (!same_ground || picture.ground.empty()) paint_ground(width, height, marker, under, picture.ground);
    std::vector<ColumnRows> before;
    if (in_place) {
        erase_trace(picture);
        before = std::move(picture.painted_rows);
    } else {
        picture.rgba = picture.ground;
    }
    paint_trace(spectrum, width, height, picture.rgba, picture.cover, picture.painted_rows);
    if (!in_place) {
        picture.texture = picture.gpu->upload(picture.rgba.data(), width, height);
    } else if (const ColumnRows rows = changed_rows(before, picture.painted_rows); !rows.empty()) {
        const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
        picture.texture = picture.gpu->upload_rows(
            picture.rgba.data() + static_cast<std::size_t>(rows.y0) * row_bytes, rows.y0, rows.y1 - rows.y0);
    }
    picture.painted_from.assign(spectrum.begin(), spectrum.end());
    picture.width = width;
    picture.height = height;
    picture.marker = marker;
    picture.under = under;
    return picture.texture;
}

} // namespace kestrane
