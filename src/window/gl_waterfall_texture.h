// A picture's OpenGL texture (the waterfall's ring, the spectrum): created once,
// updated in place (whole or some rows) while the picture keeps its size, replaced
// when the size changes, deleted with this object (which must go before the GL
// context does).
#pragma once

#include "scope/waterfall_texture.h"

namespace kestrane {

// How the picture is drawn: a ring of rows scaled to its box, or pixel for pixel.
enum class TextureSampling { scaled_ring, exact };

class GlWaterfallTexture final : public WaterfallTexture {
  public:
    explicit GlWaterfallTexture(TextureSampling sampling = TextureSampling::scaled_ring)
        : sampling_(sampling) {}
    ~GlWaterfallTexture() override;
    GlWaterfallTexture(const GlWaterfallTexture&) = delete;
    GlWaterfallTexture& operator=(const GlWaterfallTexture&) = delete;

    std::optional<unsigned int> upload(const std::uint8_t* rgba, int width, int height) override;
    std::optional<unsigned int> upload_rows(const std::uint8_t* rgba, int first, int count) override;
    // The texture's name when it changed since the last call: what it shows must be drawn again.
    std::optional<unsigned int> take_changed();
    std::optional<unsigned int> name() const {
        return name_ != 0 ? std::optional<unsigned int>(name_) : std::nullopt;
    }

  private:
    void release();

    TextureSampling sampling_;
    unsigned int name_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool changed_ = false;
};

} // namespace kestrane
