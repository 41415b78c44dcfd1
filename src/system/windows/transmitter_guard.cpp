#include "system/transmitter_guard.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <exception>

#include <atomic>

namespace kestrane {
namespace {

std::atomic<HANDLE> g_port{INVALID_HANDLE_VALUE};
std::atomic<bool> g_keyed{false};

std::terminate_handler g_previous_terminate = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;

HANDLE handle_of(GuardedPort port) {
    return reinterpret_cast<HANDLE>(port);
}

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
    const HANDLE port = g_port.load();
    if (port == INVALID_HANDLE_VALUE || !g_keyed.exchange(false)) return;
    DWORD wrote = 0;
    // The port's write timeout bounds the call.
    WriteFile(port, kPttOffFrame, sizeof kPttOffFrame, &wrote, nullptr);
}

void guard_transmitter() {
    g_previous_filter = SetUnhandledExceptionFilter(on_unhandled_exception);
    std::signal(SIGABRT, on_abort);
    g_previous_terminate = std::set_terminate(on_terminate);
    std::atexit(at_exit);
}

void guarded_port_opened(GuardedPort port) {
    g_keyed.store(false);
    g_port.store(handle_of(port));
}

void guarded_port_writing(GuardedPort port, std::span<const std::uint8_t> bytes) {
    if (g_port.load() == handle_of(port) && last_ptt_state(bytes) == true) g_keyed.store(true);
}

void guarded_port_written(GuardedPort port, std::span<const std::uint8_t> bytes) {
    if (g_port.load() == handle_of(port) && last_ptt_state(bytes) == false) g_keyed.store(false);
}

void guarded_port_closing(GuardedPort port) {
    // Nothing may be written to a handle about to be closed (and maybe reused).
    HANDLE open = handle_of(port);
    if (g_port.compare_exchange_strong(open, INVALID_HANDLE_VALUE)) g_keyed.store(false);
}

} // namespace kestrane
