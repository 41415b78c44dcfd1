// Showing part of the back buffer: the box is copied to the window and the back
// buffer left as it was, so the next frame need only draw what changed. Found at
// start-up; missing on drivers that cannot do it.
#pragma once

#include "render/partial_redraw.h"

#include <optional>

namespace kestrane {

// For the window whose context is current.
std::optional<ShowBox> find_sub_buffer();

} // namespace kestrane
