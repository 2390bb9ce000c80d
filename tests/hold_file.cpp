// tests/hold_file.cpp: another process holding a file for a while, as the
// host, a virus scanner or an indexer does on Windows.
//   hold_file MODE MILLISECONDS PATH EVENT
// MODE: "alone" (open without sharing), "read" (sharing read only), "lock"
// (sharing read and write, not delete, with the whole file locked). Once the
// file is held the named event EVENT is set; after MILLISECONDS the file is
// let go and the program ends. Exit status 0, or 1 when the file could not
// be held.
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 5) return 2;
    const char* mode = argv[1];
    DWORD share = 0;
    if (std::strcmp(mode, "read") == 0) {
        share = FILE_SHARE_READ;
    } else if (std::strcmp(mode, "lock") == 0) {
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    } else if (std::strcmp(mode, "alone") != 0) {
        return 2;
    }
    const HANDLE file = CreateFileA(argv[3], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    OVERLAPPED whole = {};
    if (std::strcmp(mode, "lock") == 0 &&
        !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
        return 1;
    const HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[4]);
    if (!held || !SetEvent(held)) return 1;
    Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
    CloseHandle(file);
    CloseHandle(held);
    return 0;
}
