// The window's record of the radio's scope: latest line, waterfall picture and
// the persisted display settings.
#pragma once

#include "palettes.h"
#include "radio/scope_axis.h"
#include "spectrum_picture.h"
#include "waterfall_texture.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrane {

struct ScopeState {
    std::optional<unsigned int> texture;
    std::vector<std::uint8_t> spectrum = std::vector<std::uint8_t>(475, 0);
    // RGBA, waterfall_width x waterfall_height, a ring of rows: row `ring_head`
    // holds the newest line, the rows after it (wrapping) the older ones.
    std::vector<std::uint8_t> image;
    std::uint64_t ring_head = 0;
    std::uint64_t waterfall_width = 475;
    std::uint64_t waterfall_height = 100;
    std::vector<std::vector<std::uint8_t>> history; // newest first
    std::chrono::steady_clock::time_point last_upload = std::chrono::steady_clock::now();
    std::uint32_t span = 50000;
    // The axis the latest sweep carried; none before one did (then `span` around
    // the frequency stands for it).
    std::optional<ScopeAxis> axis;
    // When the operator last chose a span: the sweeps still on their way show the
    // old one and are not taken for the radio's answer until the guard has passed.
    std::optional<std::chrono::steady_clock::time_point> span_chosen_at;
    // The names on the spectrum: "Stations EiBi" on the air, "Mémoires".
    bool station_names = true;
    bool memory_names = true;
    float waterfall_offset = 25.0f;
    float waterfall_gain = 1.0f;
    bool show_window = false;
    bool enabled = false;
    bool dirty = true;
    // How many rows from the head changed since the last upload, when only they
    // did; the whole picture changed when it reaches waterfall_height.
    std::uint64_t fresh_rows = 0;
    std::uint8_t waterfall_palette = 0;

    // The size and ring head of the picture `texture` holds (the image may have changed since).
    int texture_width = 0;
    int texture_height = 0;
    int texture_head = 0;
    // Where uploads go: the window's GPU texture, owned by the window system;
    // absent without a screen, when nothing is uploaded.
    WaterfallTexture* gpu = nullptr;
    // The spectrum as a picture on the GPU, drawn from `spectrum`.
    SpectrumPicture spectrum_picture;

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
