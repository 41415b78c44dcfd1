#include "window/sub_buffer.h"

#include <GL/glx.h>
#include <GLFW/glfw3.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

// GLFW's own (glfw3native.h would want the Xrandr headers for it).
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace kestrane {
namespace {

bool has_extension(const char* list, std::string_view name) {
    for (std::string_view rest = list ? list : ""; !rest.empty();) {
        const auto space = rest.find(' ');
        if (rest.substr(0, space) == name) return true;
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    return false;
}

// GLX_MESA_copy_sub_buffer.
using CopySubBuffer = void (*)(Display* display, GLXDrawable drawable, int x, int y, int width, int height);

// Boxes up to this many pixels are read back and sent in the X request itself.
// Mesa's copy sends them through shared memory and then waits for the server to
// answer (a round trip, so a sleep and a wake) before it returns; a request that
// carries its pixels needs no answer.
constexpr long long kSentPixels = 16 * 1024;

// The window's own pixel layout, as glReadPixels gives BGRA bytes: 24-bit true colour.
Visual* bgra_visual(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || !attributes.visual) return nullptr;
    Visual* v = attributes.visual;
    const bool bgra = attributes.depth == 24 && v->c_class == TrueColor && v->red_mask == 0xff0000 &&
                      v->green_mask == 0xff00 && v->blue_mask == 0xff;
    return bgra ? v : nullptr;
}

class SentBox {
  public:
    SentBox(Display* display, Window window, Visual* visual)
        : display_(display), window_(window), visual_(visual), gc_(XCreateGC(display, window, 0, nullptr)) {}
    ~SentBox() {
        if (gc_) XFreeGC(display_, gc_);
    }
    SentBox(const SentBox&) = delete;
    SentBox& operator=(const SentBox&) = delete;
    bool ready() const { return gc_ != nullptr; }

    void show(const PixelBox& box, int height) {
        const int w = box.x1 - box.x0, h = box.y1 - box.y0;
        const std::size_t row = static_cast<std::size_t>(w) * 4;
        read_.resize(row * static_cast<std::size_t>(h));
        sent_.resize(read_.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(box.x0, height - box.y1, w, h, GL_BGRA, GL_UNSIGNED_BYTE, read_.data());
        // GL counts rows from the bottom, X from the top.
        for (int y = 0; y < h; ++y)
            std::memcpy(&sent_[static_cast<std::size_t>(y) * row],
                        &read_[static_cast<std::size_t>(h - 1 - y) * row], row);
        XImage* image =
            XCreateImage(display_, visual_, 24, ZPixmap, 0, reinterpret_cast<char*>(sent_.data()),
                         static_cast<unsigned>(w), static_cast<unsigned>(h), 32, static_cast<int>(row));
        if (!image) return;
        image->byte_order = LSBFirst; // the bytes as GL wrote them
        XPutImage(display_, window_, gc_, image, 0, 0, box.x0, box.y0, static_cast<unsigned>(w),
                  static_cast<unsigned>(h));
        image->data = nullptr; // ours
        XDestroyImage(image);
        XFlush(display_);
    }

  private:
    Display* display_;
    Window window_;
    Visual* visual_;
    GC gc_;
    std::vector<unsigned char> read_, sent_;
};

// Only Mesa's software rasteriser copies through shared memory and waits; a
// GPU driver copies on the card, where a read-back would stall it instead.
bool software_rasteriser() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer) return false;
    const std::string_view name(renderer);
    return name.find("llvmpipe") != std::string_view::npos || name.find("softpipe") != std::string_view::npos;
}

} // namespace

std::optional<ShowBox> find_sub_buffer() {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable) return std::nullopt;
    if (!has_extension(glXQueryExtensionsString(display, DefaultScreen(display)), "GLX_MESA_copy_sub_buffer"))
        return std::nullopt;
    const auto copy = reinterpret_cast<CopySubBuffer>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
    if (!copy) return std::nullopt;
    std::shared_ptr<SentBox> sent;
    if (GLFWwindow* current = software_rasteriser() ? glfwGetCurrentContext() : nullptr)
        if (const Window window = glfwGetX11Window(current))
            if (Visual* visual = bgra_visual(display, window)) {
                sent = std::make_shared<SentBox>(display, window, visual);
                if (!sent->ready()) sent.reset();
            }
    return ShowBox([display, drawable, copy, sent](const PixelBox& box, int height) {
        if (box.empty()) return;
        if (sent && box.area() <= kSentPixels) return sent->show(box, height);
        // GLX counts rows from the bottom.
        copy(display, drawable, box.x0, height - box.y1, box.x1 - box.x0, box.y1 - box.y0);
    });
}

} // namespace kestrane
