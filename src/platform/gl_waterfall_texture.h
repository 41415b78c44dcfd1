// The waterfall's OpenGL texture: created once, updated in place while the
// picture keeps its size, replaced when the size changes, deleted with this object
// (which must go before the GL context does).
#pragma once

#include "scope/waterfall_texture.h"

namespace kestrane {

class GlWaterfallTexture final : public WaterfallTexture {
  public:
    GlWaterfallTexture() = default;
    ~GlWaterfallTexture() override;
    GlWaterfallTexture(const GlWaterfallTexture&) = delete;
    GlWaterfallTexture& operator=(const GlWaterfallTexture&) = delete;

    std::optional<unsigned int> upload(const std::uint8_t* rgba, int width, int height) override;
    // The texture's name when it changed since the last call: what it shows must be drawn again.
    std::optional<unsigned int> take_changed();

  private:
    void release();

    unsigned int name_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool changed_ = false;
};

} // namespace kestrane
