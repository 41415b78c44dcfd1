#include "system/transmitter_guard_state.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace kestrane {
namespace {

// The ones that end the process and may still run a handler (SIGKILL cannot).
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// A stack of its own, so that a stack overflow still reaches the handler.
alignas(16) char g_signal_stack[64 * 1024];

// The port is non-blocking: a full output buffer is waited for, a little.
void write_ptt_off(int fd) {
    std::size_t done = 0;
    for (int tries = 0; done < sizeof kPttOffFrame && tries < 50; ++tries) {
        const ssize_t n = ::write(fd, kPttOffFrame + done, sizeof kPttOffFrame - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        pollfd pfd{fd, POLLOUT, 0};
        ::poll(&pfd, 1, 20);
    }
}

void on_fatal_signal(int signal) {
    const int saved = errno;
    unkey_if_keyed();
    errno = saved;
    // SA_RESETHAND put the default action back: the process ends as it would have.
    raise(signal);
}

void at_exit() {
    unkey_if_keyed();
}

} // namespace

void unkey_if_keyed() {
    const GuardedPort port = take_keyed_port();
    if (port != kNoGuardedPort) write_ptt_off(static_cast<int>(port));
}

void guard_transmitter() {
    stack_t stack{};
    stack.ss_sp = g_signal_stack;
    stack.ss_size = sizeof g_signal_stack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (const int signal : kFatalSignals) sigaction(signal, &action, nullptr);
    guard_terminate_and_exit();
    std::at_quick_exit(at_exit);
}

} // namespace kestrane
