/*
 * Keeps which port handle the serial code has open and whether the last PTT frame written to it
 * keyed the radio, in two lock-free atomics fed by the guarded_port_* calls; take_keyed_port hands
 * that port out and clears the flag, and guard_terminate_and_exit hooks std::terminate and exit()
 * so that both unkey.
 */
#include "system/transmitter_guard_state.h"

#include <atomic>
#include <cstdlib>
#include <exception>

namespace kestrane {
namespace {

std::atomic<GuardedPort> g_port{kNoGuardedPort};
std::atomic<bool> g_keyed{false};
static_assert(std::atomic<GuardedPort>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

std::terminate_handler g_previous_terminate = nullptr;

[[noreturn]] void on_terminate() {
    unkey_if_keyed();
    if (g_previous_terminate) g_previous_terminate();
    std::abort();
}

void at_exit() {
    unkey_if_keyed();
}

} // namespace

void guard_terminate_and_exit() {
    g_previous_terminate = std::set_terminate(on_terminate);
    std::atexit(at_exit);
}

GuardedPort take_keyed_port() {
    const GuardedPort port = g_port.load();
    // The exchange clears the flag as it reads it, so of several callers only one gets the port
    // for each keying.
    return port != kNoGuardedPort && g_keyed.exchange(false) ? port : kNoGuardedPort;
}

void guarded_port_opened(GuardedPort port) {
    g_keyed.store(false);
    g_port.store(port);
}

void guarded_port_writing(GuardedPort port, std::span<const std::uint8_t> bytes) {
    if (g_port.load() == port && last_ptt_state(bytes) == true) g_keyed.store(true);
}

void guarded_port_written(GuardedPort port, std::span<const std::uint8_t> bytes) {
    if (g_port.load() == port && last_ptt_state(bytes) == false) g_keyed.store(false);
}

void guarded_port_closing(GuardedPort port) {
    // Nothing may be written to a port about to be closed (and maybe reused).
    GuardedPort open = port;
    // Only the recorded port is cleared: a close reported for another handle leaves the open
    // port's state alone.
    if (g_port.compare_exchange_strong(open, kNoGuardedPort)) g_keyed.store(false);
}

} // namespace kestrane
