// Windows refuses no drawing request behind the program's back: nothing to survive.
#include "system/display_errors.h"

namespace kestrane {

void survive_display_errors() {}

unsigned long display_errors() {
    return 0;
}

bool window_destroyed(GLFWwindow*) {
    return false;
}

} // namespace kestrane
