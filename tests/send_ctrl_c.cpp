// tests/send_ctrl_c.cpp: Ctrl+C pressed in the console of a running program,
// as a user does in the window fillet.bat runs in.
//   send_ctrl_c MILLISECONDS COMMAND_LINE
// Runs COMMAND_LINE (the rest of this program's command line, as it is) on
// a new console of this program's own, sends Ctrl+C to that console after
// MILLISECONDS, and ends with the program's exit status; 255 when it could
// not be started, 254 when the event could not be sent.
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main()
{
    // The command line: this program's name (quoted), the delay, then the
    // program's own command line.
    char* line = GetCommandLineA();
    if (*line == '"') {
        line = std::strchr(line + 1, '"');
        if (!line) return 255;
        ++line;
    } else {
        while (*line && *line != ' ') ++line;
    }
    while (*line == ' ') ++line;
    char* rest = nullptr;
    const unsigned long delay = std::strtoul(line, &rest, 10);
    while (*rest == ' ') ++rest;

    FreeConsole();
    if (!AllocConsole()) return 255;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, rest, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 255;
    CloseHandle(pi.hThread);
    SetConsoleCtrlHandler(nullptr, TRUE);  // the event reaches this program too
    Sleep(delay);
    const bool sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    if (WaitForSingleObject(pi.hProcess, 10000) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 253);
    DWORD status = 255;
    GetExitCodeProcess(pi.hProcess, &status);
    return sent ? static_cast<int>(status) : 254;
}
