// A GPU texture for tests: keeps a copy of every picture uploaded and hands out
// a new handle whenever the size changes, as the OpenGL one does.
#pragma once

#include "scope/waterfall_texture.h"

#include <cstdint>
#include <vector>

namespace kestrane::test_support {

struct RecordingTexture final : WaterfallTexture {
    struct Upload {
        std::vector<std::uint8_t> rgba;
        int width, height;
        unsigned int handle;
    };
    std::vector<Upload> uploads;
    unsigned int handle = 0;
    int width = 0, height = 0;
    bool refuse = false;

    std::optional<unsigned int> upload(const std::uint8_t* rgba, int w, int h) override {
        if (refuse) return std::nullopt;
        if (handle == 0 || w != width || h != height) ++handle;
        width = w;
        height = h;
        uploads.push_back(
            {std::vector<std::uint8_t>(rgba, rgba + static_cast<std::size_t>(w) * h * 4), w, h, handle});
        return handle;
    }
};

} // namespace kestrane::test_support
