// tests/send_ctrl_c.cpp: Ctrl+C pressed in the console of a running program,
// as a user does in the window fillet.bat runs in.
//   send_ctrl_c "DIRECTORY" COMMAND_LINE
// Runs COMMAND_LINE (the rest of this program's command line, as it is) on
// a new console of this program's own, and sends Ctrl+C to that console as
// soon as DIRECTORY holds more entries than it did before the program
// started (the program has made its new file there), or after 10 s; ends
// with the program's exit status: 255 when it could not be started, 254
// when the event could not be sent. Waiting for the file, not for a fixed
// time, keeps the event at the same step of the run however slowly a
// loaded machine starts the program.
#include <windows.h>

#include <cstring>
#include <string>

namespace {

int entries_in(const std::string& directory)
{
    WIN32_FIND_DATAA found;
    const HANDLE h = FindFirstFileA((directory + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do {
        if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0) ++n;
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return n;
}

}  // namespace

int main()
{
    // The command line: this program's name (quoted), the directory
    // (quoted), then the program's own command line.
    char* line = GetCommandLineA();
    if (*line == '"') {
        line = std::strchr(line + 1, '"');
        if (!line) return 255;
        ++line;
    } else {
        while (*line && *line != ' ') ++line;
    }
    while (*line == ' ') ++line;
    if (*line != '"') return 255;
    char* end = std::strchr(line + 1, '"');
    if (!end) return 255;
    const std::string directory(line + 1, end);
    char* rest = end + 1;
    while (*rest == ' ') ++rest;

    const int before = entries_in(directory);
    FreeConsole();
    if (!AllocConsole()) return 255;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, rest, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 255;
    CloseHandle(pi.hThread);
    SetConsoleCtrlHandler(nullptr, TRUE);  // the event reaches this program too
    for (int waited = 0; waited < 10000 && entries_in(directory) <= before; waited += 5) {
        if (WaitForSingleObject(pi.hProcess, 5) == WAIT_OBJECT_0) break;  // ended before making it
    }
    const bool sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    if (WaitForSingleObject(pi.hProcess, 10000) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 253);
    DWORD status = 255;
    GetExitCodeProcess(pi.hProcess, &status);
    return sent ? static_cast<int>(status) : 254;
}
