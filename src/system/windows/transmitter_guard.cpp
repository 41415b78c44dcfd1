#include "system/transmitter_guard_state.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>

namespace kestrane {
namespace {

LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* exception) {
    unkey_if_keyed();
    return g_previous_filter ? g_previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

// abort() raises SIGABRT first; the process ends when the handler returns.
void on_abort(int) {
    unkey_if_keyed();
}

} // namespace

void unkey_if_keyed() {
    const GuardedPort port = take_keyed_port();
    if (port == kNoGuardedPort) return;
    DWORD wrote = 0;
    // The port's write timeout bounds the call.
    WriteFile(reinterpret_cast<HANDLE>(port), kPttOffFrame, sizeof kPttOffFrame, &wrote, nullptr);
}

void guard_transmitter() {
    g_previous_filter = SetUnhandledExceptionFilter(on_unhandled_exception);
    std::signal(SIGABRT, on_abort);
    guard_terminate_and_exit();
}

} // namespace kestrane
