#include "waterfall.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace kestrane {
namespace {

constexpr std::size_t kChannels = 4;

// The floats are compared bit for bit, so a NaN threshold does not rebuild the table every line.
ScopeState::ColourKey colour_key(const ScopeState& scope) {
    return {scope.waterfall_palette, std::bit_cast<std::uint32_t>(scope.waterfall_offset),
            std::bit_cast<std::uint32_t>(scope.waterfall_gain)};
}

// Rebuilds the table for the current colours; true when it changed.
bool refresh_colours(ScopeState& scope) {
    const ScopeState::ColourKey key = colour_key(scope);
    if (scope.colours_for == key) return false;
    scope.colours =
        build_colour_table(palette_of(scope.waterfall_palette), scope.waterfall_offset, scope.waterfall_gain);
    scope.colours_for = key;
    return true;
}

std::size_t row_bytes(const ScopeState& scope) {
    return static_cast<std::size_t>(scope.waterfall_width) * kChannels;
}

std::size_t picture_bytes(const ScopeState& scope) {
    return row_bytes(scope) * static_cast<std::size_t>(scope.waterfall_height);
}

void colour_row(const ColourTable& colours, std::span<const std::uint8_t> line, std::uint8_t* out) {
    for (const std::uint8_t v : line) {
        const Rgba c = colours[v];
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = c.a;
        out += kChannels;
    }
}

void black_row(std::uint8_t* out, std::size_t pixels) {
    static constexpr std::uint8_t kBlack[kChannels] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < pixels; ++i) std::memcpy(out + i * kChannels, kBlack, kChannels);
}

// The line at the front of the history; a full history gives its oldest row's
// storage to the new line instead of allocating.
void insert_newest(ScopeState& scope, std::span<const std::uint8_t> line) {
    auto& history = scope.history;
    if (history.size() >= scope.waterfall_height) {
        if (history.empty()) return; // a height of 0 keeps no rows
        history.back().assign(line.begin(), line.end());
        std::rotate(history.rbegin(), history.rbegin() + 1, history.rend());
        return;
    }
    history.insert(history.begin(), std::vector<std::uint8_t>(line.begin(), line.end()));
}

} // namespace

void render_waterfall(ScopeState& scope) {
    scope.dirty = true;
    const std::size_t width = static_cast<std::size_t>(scope.waterfall_width);
    const std::size_t height = static_cast<std::size_t>(scope.waterfall_height);
    if (width == 0 || height == 0) return;
    refresh_colours(scope);
    scope.image.resize(picture_bytes(scope));
    for (std::size_t r = 0; r < height; ++r) {
        std::uint8_t* out = scope.image.data() + r * row_bytes(scope);
        if (r < scope.history.size() && scope.history[r].size() == width)
            colour_row(scope.colours, scope.history[r], out);
        else
            black_row(out, width);
    }
}

void push_line(ScopeState& scope, std::span<const std::uint8_t> line) {
    if (line.empty()) return;
    const std::size_t height = static_cast<std::size_t>(scope.waterfall_height);
    if (line.size() != scope.waterfall_width) {
        scope.waterfall_width = line.size();
        scope.image.assign(picture_bytes(scope), 0);
        for (std::size_t a = 3; a < scope.image.size(); a += kChannels) scope.image[a] = 255;
        scope.history.clear();
    }
    scope.spectrum.assign(line.begin(), line.end());
    insert_newest(scope, line);

    // The rows below the top are the previous picture moved down one, as long as
    // it was drawn with the same colours and has the current size.
    const bool colours_changed = refresh_colours(scope);
    if (colours_changed || scope.image.size() != picture_bytes(scope) || height == 0) {
        render_waterfall(scope);
        return;
    }
    const std::size_t row = row_bytes(scope);
    std::memmove(scope.image.data() + row, scope.image.data(), row * (height - 1));
    colour_row(scope.colours, line, scope.image.data());
    scope.dirty = true;
}

bool upload_waterfall_texture(ScopeState& scope, std::chrono::steady_clock::time_point now) {
    if (!scope.dirty || !scope.gpu || now - scope.last_upload < kUploadInterval) return false;
    scope.dirty = false;
    scope.last_upload = now;
    const std::uint64_t width = scope.waterfall_width;
    const std::uint64_t height = scope.waterfall_height;
    // A picture without pixels has nothing to show; one the GPU's sizes cannot
    // express is not offered.
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX ||
        scope.image.size() != picture_bytes(scope))
        return false;
    scope.texture = scope.gpu->upload(scope.image.data(), static_cast<int>(width), static_cast<int>(height));
    scope.texture_width = scope.texture ? static_cast<int>(width) : 0;
    scope.texture_height = scope.texture ? static_cast<int>(height) : 0;
    return scope.texture.has_value();
}

std::optional<std::chrono::steady_clock::time_point> next_upload_due(const ScopeState& scope) {
    if (!scope.dirty || !scope.gpu) return std::nullopt;
    return scope.last_upload + kUploadInterval;
}

} // namespace kestrane
