#include "system/transmitter_guard_state.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <exception>

namespace kestrane {
namespace {

std::terminate_handler g_previous_terminate = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* exception) {
    unkey_if_keyed();
    return g_previous_filter ? g_previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

// abort() raises SIGABRT first; the process ends when the handler returns.
void on_abort(int) {
    unkey_if_keyed();
}

[[noreturn]] void on_terminate() {
    unkey_if_keyed();
    if (g_previous_terminate) g_previous_terminate();
    std::abort();
}

void at_exit() {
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
    g_previous_terminate = std::set_terminate(on_terminate);
    std::atexit(at_exit);
}

} // namespace kestrane
