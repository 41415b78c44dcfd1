// SIGINT, SIGTERM and SIGHUP close the window through the ordinary exit path, so
// the exit hook still unkeys the transmitter and saves the settings. The signals
// are blocked in every thread and taken by one watcher thread (sigwait), which
// may safely wake the window loop; no work happens in a signal handler. On
// Windows, Ctrl+C, Ctrl+Break and the console's close, log-off and shut-down
// events take the same path.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace kestrane {

class QuitSignals {
  public:
    // Construct first in main, before any other thread exists, so that every
    // thread started later inherits the blocked signals.
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Called from the watcher thread after a quit signal; must be thread-safe.
    void on_signal(std::function<void()> wake);

    bool quit_requested() const { return quit_.load(); }

  private:
    void watch();

    std::atomic<bool> quit_{false};
    std::atomic<bool> stopping_{false};
    std::function<void()> wake_;
    std::atomic<bool> wake_set_{false};
    std::thread watcher_;
};

} // namespace kestrane
