#include "system/quit_signals.h"

#include <pthread.h>
#include <signal.h>

namespace kestrane {
namespace {

sigset_t quit_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

QuitSignals::QuitSignals() {
    // A write to a closed pipe (standard error read by a program that ended)
    // fails instead of killing the process past the exit hook.
    signal(SIGPIPE, SIG_IGN);
    const sigset_t set = quit_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    watcher_ = std::thread([this] { watch(); });
}

QuitSignals::~QuitSignals() {
    stopping_.store(true);
    pthread_kill(watcher_.native_handle(), SIGTERM);
    watcher_.join();
}

void QuitSignals::on_signal(std::function<void()> wake) {
    wake_ = std::move(wake);
    wake_set_.store(true);
}

void QuitSignals::watch() {
    const sigset_t set = quit_set();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        if (stopping_.load()) return;
        quit_.store(true);
        if (wake_set_.load()) wake_();
    }
}

} // namespace kestrane
