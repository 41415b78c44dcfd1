/*
 * Writes a startup failure text and a newline to standard error.
 */
#include "system/startup_failure.h"

#include <cstdio>

namespace kestrane {

void report_startup_failure(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

} // namespace kestrane
