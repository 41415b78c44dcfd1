/*
 * Reports a startup failure on standard error, followed by a line break, and in a modal error box
 * titled Kestrane.
 */
#include "system/startup_failure.h"
#include "system/windows/wide_text.h"

#include <windows.h>

#include <cstdio>

namespace kestrane {

void report_startup_failure(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    MessageBoxW(nullptr, to_wide(text).c_str(), L"Kestrane", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace kestrane
