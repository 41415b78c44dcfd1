// A GPU texture for tests: keeps a copy of every picture or rows uploaded and
// what the texture holds, and hands out a new handle whenever the size
// changes, as the OpenGL one does.
#pragma once

#include "scope/scope_state.h"
#include "scope/waterfall_texture.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kestrane::test_support {

// A ring of `height` rows read from row `head` down, wrapping: the picture as drawn.
inline std::vector<std::uint8_t> ring_in_order(const std::vector<std::uint8_t>& rgba, std::size_t width,
                                               std::size_t height, std::size_t head) {
    const std::size_t row = width * 4;
    std::vector<std::uint8_t> out;
    if (rgba.size() != row * height) return out;
    out.reserve(rgba.size());
    for (std::size_t r = 0; r < height; ++r) {
        const auto from = rgba.begin() + static_cast<std::ptrdiff_t>(((head + r) % height) * row);
        out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(row));
    }
    return out;
}

// The model's picture, newest row first.
inline std::vector<std::uint8_t> picture_in_order(const ScopeState& scope) {
    return ring_in_order(scope.image, scope.waterfall_width, scope.waterfall_height, scope.ring_head);
}

struct RecordingTexture final : WaterfallTexture {
    struct Upload {
        std::vector<std::uint8_t> rgba;
        int width, rows;
        unsigned int handle;
        int first_row = 0;
        bool whole = true;
    };
    std::vector<Upload> uploads;
    std::vector<std::uint8_t> pixels; // what the texture holds
    unsigned int handle = 0;
    int width = 0, height = 0;
    bool refuse = false;

    std::optional<unsigned int> upload(const std::uint8_t* rgba, int w, int h) override {
        if (refuse) return std::nullopt;
        if (handle == 0 || w != width || h != height) ++handle;
        width = w;
        height = h;
        pixels.assign(rgba, rgba + static_cast<std::size_t>(w) * h * 4);
        uploads.push_back({pixels, w, h, handle});
        return handle;
    }

    std::optional<unsigned int> upload_rows(const std::uint8_t* rgba, int first, int count) override {
        if (refuse || handle == 0 || first < 0 || count <= 0 || first > height - count) return std::nullopt;
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        std::copy(rgba, rgba + row * count, pixels.begin() + static_cast<std::ptrdiff_t>(row * first));
        uploads.push_back(
            {std::vector<std::uint8_t>(rgba, rgba + row * count), width, count, handle, first, false});
        return handle;
    }

    // The texture drawn from row `head` down, wrapping, as the scope window draws it.
    std::vector<std::uint8_t> shown(int head) const {
        return ring_in_order(pixels, static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                             static_cast<std::size_t>(head));
    }
};

} // namespace kestrane::test_support
