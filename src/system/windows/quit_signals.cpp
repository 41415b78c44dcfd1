// Ctrl+C, Ctrl+Break, the console closed, logging off and shutting down close the
// window through the ordinary exit path, so the exit hook still unkeys the
// transmitter and saves the settings. The console handler runs on a thread of the
// system's; it only signals the watcher thread, which wakes the window loop. For
// the events after which Windows ends the process, it then waits until the exit
// hook has run (the QuitSignals is destroyed last in main).
#include "system/quit_signals.h"

#include <windows.h>

namespace kestrane {
namespace {

// Manual-reset events: a quit came; the watcher is to stop; the exit path has run.
HANDLE quit_event = nullptr;
HANDLE stop_event = nullptr;
HANDLE done_event = nullptr;

// Windows ends the process 5 s after a console close (longer for log-off and shut-down).
constexpr DWORD kExitPathWaitMs = 4500;

BOOL WINAPI on_console_event(DWORD type) {
    SetEvent(quit_event);
    switch (type) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // Returning lets Windows end the process: not before the exit hook ran.
        WaitForSingleObject(done_event, kExitPathWaitMs);
        return TRUE;
    default:
        return TRUE; // Ctrl+C and Ctrl+Break: handled, the process goes on to its exit path
    }
}

} // namespace

QuitSignals::QuitSignals() {
    quit_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    done_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Kestrane.exe is a GUI program: started from a console, it joins that
    // console so that a Ctrl+C there reaches it.
    AttachConsole(ATTACH_PARENT_PROCESS);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    watcher_ = std::thread([this] { watch(); });
}

QuitSignals::~QuitSignals() {
    stopping_.store(true);
    SetEvent(stop_event);
    watcher_.join();
    SetEvent(done_event);
}

void QuitSignals::on_signal(std::function<void()> wake) {
    wake_ = std::move(wake);
    wake_set_.store(true);
}

void QuitSignals::watch() {
    const HANDLE events[] = {stop_event, quit_event};
    for (;;) {
        const DWORD which = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (which != WAIT_OBJECT_0 + 1 || stopping_.load()) return;
        ResetEvent(quit_event);
        quit_.store(true);
        if (wake_set_.load()) wake_();
    }
}

} // namespace kestrane
