// The GPU side of the waterfall: a texture that takes the whole picture, or some
// of its rows in place. The window system implements it with OpenGL; tests
// record what reaches it.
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
    // Replaces rows [first, first + count) of the texture last uploaded whole
    // with `rgba` (count rows of its width). Returns the handle, or nothing when
    // the GPU refused them (the texture is then gone).
    virtual std::optional<unsigned int> upload_rows(const std::uint8_t* rgba, int first, int count) = 0;
};

} // namespace kestrane
