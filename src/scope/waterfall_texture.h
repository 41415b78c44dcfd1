// The GPU side of the waterfall: a texture that takes the whole picture. The
// window system implements it with OpenGL; tests record what reaches it.
#pragma once

#include <cstdint>
#include <optional>

namespace kestrane {

class WaterfallTexture {
  public:
    virtual ~WaterfallTexture() = default;
    // Puts `rgba` (width x height pixels, row 0 at the top) into the texture:
    // in place while the size stays, in a new texture when it changes. Returns
    // the handle to draw with, or nothing when the GPU refused the picture.
    virtual std::optional<unsigned int> upload(const std::uint8_t* rgba, int width, int height) = 0;
};

} // namespace kestrane
