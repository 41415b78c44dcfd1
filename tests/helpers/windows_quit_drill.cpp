// Ends a program the ways Windows does, for the Kestrane.exe checks under Wine:
//   kestrane-quit-drill ctrl-c|log-off GO_FILE PROGRAM [ARGUMENTS...]
// starts PROGRAM on this console (Kestrane.exe joins its parent's), waits for its
// window and then for GO_FILE to exist, then either presses Ctrl+C on the console,
// or logs off: WM_QUERYENDSESSION and WM_ENDSESSION to the window, after which
// the process is ended as Windows ends it, without returning to its main.
// Exits with the program's own status (ctrl-c), 0 when the log-off went through,
// or non-zero with a line on stderr saying what did not happen.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
    DWORD process;
    HWND found;
};

BOOL CALLBACK visible_window_of(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search->process || !IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

int fail(const char* what) {
    std::fprintf(stderr, "kestrane-quit-drill: %s\n", what);
    return 2;
}

// A whole command line's argument, quoted as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

} // namespace

int main() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv || count < 4)
        return fail("usage: kestrane-quit-drill ctrl-c|log-off GO_FILE PROGRAM [ARGUMENTS...]");
    const std::wstring how = argv[1];
    const std::wstring go = argv[2];
    std::wstring command;
    for (int i = 3; i < count; ++i) command += (i > 3 ? L" " : L"") + quoted(argv[i]);

    // A console of its own to press Ctrl+C on (Wine's for a program started from
    // Linux takes no control events), its window out of the way of the clicks.
    FreeConsole();
    if (!AllocConsole()) return fail("no console");
    if (const HWND console = GetConsoleWindow()) ShowWindow(console, SW_HIDE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &child))
        return fail("the program did not start");
    // The drill itself outlives the Ctrl+C it sends (set after the start: a child
    // would inherit an ignored Ctrl+C).
    SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE);

    Search search{child.dwProcessId, nullptr};
    for (int tries = 0; !search.found && tries < 1200; ++tries) {
        if (WaitForSingleObject(child.hProcess, 100) == WAIT_OBJECT_0) return fail("the program ended first");
        EnumWindows(visible_window_of, reinterpret_cast<LPARAM>(&search));
    }
    if (!search.found) return fail("no window within 120 s");
    for (int tries = 0; GetFileAttributesW(go.c_str()) == INVALID_FILE_ATTRIBUTES; ++tries) {
        if (tries == 3000) return fail("nothing said go within 300 s");
        if (WaitForSingleObject(child.hProcess, 100) == WAIT_OBJECT_0) return fail("the program ended first");
    }

    if (how == L"ctrl-c") {
        if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) return fail("Ctrl+C could not be sent");
        if (WaitForSingleObject(child.hProcess, 60000) != WAIT_OBJECT_0) {
            TerminateProcess(child.hProcess, 1);
            return fail("the program did not end within 60 s of Ctrl+C");
        }
        DWORD status = 1;
        GetExitCodeProcess(child.hProcess, &status);
        return static_cast<int>(status);
    }
    if (how == L"log-off") {
        // Windows waits about 5 s for each answer before it ends the process anyway.
        DWORD_PTR may_end = FALSE;
        if (!SendMessageTimeoutW(search.found, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000,
                                 &may_end) ||
            !may_end)
            return fail("WM_QUERYENDSESSION was refused or not answered");
        DWORD_PTR ignored = 0;
        const bool answered = SendMessageTimeoutW(search.found, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF,
                                                  SMTO_NORMAL, 5000, &ignored);
        TerminateProcess(child.hProcess, 0);
        WaitForSingleObject(child.hProcess, 10000);
        return answered ? 0 : fail("WM_ENDSESSION was not answered within 5 s");
    }
    TerminateProcess(child.hProcess, 1);
    return fail("the first argument is ctrl-c or log-off");
}
