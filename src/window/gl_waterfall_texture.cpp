#include "gl_waterfall_texture.h"

#include <GLFW/glfw3.h>

#include <utility>

namespace kestrane {
namespace {

// Errors left by earlier calls must not be taken for ours (bounded: a lost
// context can report errors forever).
void clear_gl_errors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Binds `name` for the duration, then gives the previous binding back.
class TextureBinding {
  public:
    explicit TextureBinding(GLuint name) {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_);
        glBindTexture(GL_TEXTURE_2D, name);
    }
    ~TextureBinding() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_)); }
    TextureBinding(const TextureBinding&) = delete;
    TextureBinding& operator=(const TextureBinding&) = delete;

  private:
    GLint previous_ = 0;
};

} // namespace

GlWaterfallTexture::~GlWaterfallTexture() {
    release();
}

void GlWaterfallTexture::release() {
    if (name_ != 0) glDeleteTextures(1, &name_);
    name_ = 0;
    width_ = height_ = 0;
}

std::optional<unsigned int> GlWaterfallTexture::upload(const std::uint8_t* rgba, int width, int height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    changed_ = true;
    clear_gl_errors();
    // Rows of 4-byte pixels are always 4-byte aligned, as the unpack state expects by default.
    if (name_ != 0 && width == width_ && height == height_) {
        TextureBinding bound(name_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        if (glGetError() == GL_NO_ERROR) return name_;
        release();
        return std::nullopt;
    }

    release();
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (width > largest || height > largest) return std::nullopt;
    glGenTextures(1, &name_);
    if (name_ == 0) return std::nullopt;
    TextureBinding bound(name_);
    const bool ring = sampling_ == TextureSampling::scaled_ring;
    // Drawn pixel for pixel, the nearest texel is the exact one (and the cheapest to sample).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, ring ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, ring ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    // Rows wrap: the picture is a ring drawn from its head down.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, ring ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    if (glGetError() != GL_NO_ERROR) {
        release();
        return std::nullopt;
    }
    width_ = width;
    height_ = height;
    return name_;
}

std::optional<unsigned int> GlWaterfallTexture::upload_rows(const std::uint8_t* rgba, int first, int count) {
    if (name_ == 0 || first < 0 || count <= 0 || first > height_ - count) return std::nullopt;
    changed_ = true;
    clear_gl_errors();
    TextureBinding bound(name_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, width_, count, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    if (glGetError() == GL_NO_ERROR) return name_;
    release();
    return std::nullopt;
}

std::optional<unsigned int> GlWaterfallTexture::take_changed() {
    if (!std::exchange(changed_, false) || name_ == 0) return std::nullopt;
    return name_;
}

} // namespace kestrane
