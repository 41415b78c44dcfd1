// The window's record of the radio's scope: latest line, waterfall picture and
// the persisted display settings.
#pragma once

#include "palettes.h"
#include "waterfall_texture.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrane {

struct ScopeState {
    std::optional<unsigned int> texture;
    std::vector<std::uint8_t> spectrum = std::vector<std::uint8_t>(475, 0);
    std::vector<std::uint8_t> image; // RGBA, waterfall_width x waterfall_height, row 0 at the top
    std::uint64_t waterfall_width = 475;
    std::uint64_t waterfall_height = 100;
    std::vector<std::vector<std::uint8_t>> history; // newest first
    std::chrono::steady_clock::time_point last_upload = std::chrono::steady_clock::now();
    std::uint32_t span = 50000;
    float waterfall_offset = 25.0f;
    float waterfall_gain = 1.0f;
    bool show_window = false;
    bool enabled = false;
    bool dirty = true;
    std::uint8_t waterfall_palette = 0;

    // The size of the picture `texture` holds (the image may have changed since).
    int texture_width = 0;
    int texture_height = 0;
    // Where uploads go: the window's GPU texture, owned by the window system;
    // absent without a screen, when nothing is uploaded.
    WaterfallTexture* gpu = nullptr;

    // The colours of the 256 amplitudes for the palette, threshold and contrast
    // the image was drawn with: rebuilt only when one of them changes.
    struct ColourKey {
        std::uint8_t palette;
        std::uint32_t threshold_bits, contrast_bits;
        bool operator==(const ColourKey&) const = default;
    };
    std::optional<ColourKey> colours_for;
    ColourTable colours{};
};

} // namespace kestrane
