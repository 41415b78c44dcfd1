// Windows has no counterpart of GLX_MESA_copy_sub_buffer: whole frames, swapped
// with vsync, are the way there.
#include "window/sub_buffer.h"

namespace kestrane {

std::optional<ShowBox> find_sub_buffer() {
    return std::nullopt;
}

} // namespace kestrane
