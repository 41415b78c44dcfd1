// A failure that stops Kestrane before its window opens, said where the operator
// sees it: on the console, and on Windows (where a program started from a
// shortcut has no console) in a message box as well.
#pragma once

#include <string_view>

namespace kestrane {

void report_startup_failure(std::string_view text);

} // namespace kestrane
