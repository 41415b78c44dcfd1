/*
 * Finds GLX_MESA_copy_sub_buffer for the current context and wraps its copy function in a ShowBox.
 * Returns nothing without a current display or drawable, the extension name, or the function.
 */
#include "platform/sub_buffer.h"

#include <GL/glx.h>

#include <string_view>

namespace kestrane {
namespace {

// Matches whole space-separated names only, so a mere prefix of a listed name does not count. A
// null list counts as empty.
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
    return ShowBox([display, drawable, copy](const PixelBox& box, int height) {
        // Example: rows 10 to 30 of a 600-row buffer copy from y 570 with height 20.
        if (box.empty()) return;
        // GLX counts rows from the bottom.
        copy(display, drawable, box.x0, height - box.y1, box.x1 - box.x0, box.y1 - box.y0);
    });
}

} // namespace kestrane
