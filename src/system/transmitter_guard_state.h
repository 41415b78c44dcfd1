// What of the guard both systems share: which port is open and whether our last
// PTT frame keyed the radio (lock-free, so that a signal handler may read it), and
// the unkey on std::terminate and exit().
#pragma once

#include "system/transmitter_guard.h"

namespace kestrane {

// No port open (-1 is both an unset descriptor and INVALID_HANDLE_VALUE).
inline constexpr GuardedPort kNoGuardedPort = -1;

// The open port if the radio is keyed by us, and marks it unkeyed; else kNoGuardedPort.
GuardedPort take_keyed_port();

// Unkeys on std::terminate (then calls the handler it replaces) and at exit().
void guard_terminate_and_exit();

} // namespace kestrane
