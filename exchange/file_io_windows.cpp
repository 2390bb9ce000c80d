// exchange/file_io_windows.cpp: the file handling on Windows: regular-file
// opening and the whole-or-nothing replacement of a file (see exchange/file_io.cpp).
//
// Every file is opened with the wide functions, on UTF-16 names made from
// the tool's UTF-8 paths, so that any name the command line carries opens,
// whatever the ANSI code page; and on handles, so that GetLastError tells a
// file another process holds for a moment (a sharing or lock violation,
// waited for) from one that is refused.
#ifdef _WIN32
#include "exchange/file_io.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include "exchange/file_io_detail.h"

std::uint64_t file_io_detail::name_seed()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<std::uint64_t>(_getpid()) << 32) ^ static_cast<std::uint64_t>(counter.QuadPart) ^
           mix((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

std::string utf8_from_wide(const wchar_t* text)
{
    std::string out;
    for (const wchar_t* p = text; *p != L'\0'; ++p) {
        std::uint32_t c = static_cast<std::uint16_t>(*p);
        const std::uint32_t next = static_cast<std::uint16_t>(p[1]);
        if (c >= 0xD800 && c < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
            ++p;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {  // a lone surrogate too: three bytes of its own
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {

using file_io_detail::tempAttempts;
using file_io_detail::tempNameSize;
using file_io_detail::write_temp_name;

// A name for the wide functions, NUL-terminated. A UTF-8 path of
// pathCapacity bytes never needs more UTF-16 units than that.
struct WidePath {
    wchar_t text[pathCapacity];
    std::size_t size = 0;

    bool append(const wchar_t* from, std::size_t n)
    {
        if (n >= pathCapacity - size) return false;
        std::memcpy(text + size, from, n * sizeof(wchar_t));
        size += n;
        text[size] = L'\0';
        return true;
    }
};

// The UTF-16 name of a UTF-8 path as utf8_from_wide makes it (a lone
// surrogate's three bytes included). False for bytes that are no such text:
// they name no file the command line could have given.
bool wide_from_utf8(const char* path, WidePath& out)
{
    static const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};  // shorter forms are refused
    std::size_t n = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
    while (*p != 0) {
        std::uint32_t c = *p;
        int extra = 0;
        if (c >= 0xF0 && c < 0xF8) {
            c &= 0x07;
            extra = 3;
        } else if (c >= 0xE0 && c < 0xF0) {
            c &= 0x0F;
            extra = 2;
        } else if (c >= 0xC0 && c < 0xE0) {
            c &= 0x1F;
            extra = 1;
        } else if (c >= 0x80) {
            return false;
        }
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) return false;  // the terminating NUL too
            c = (c << 6) | (*p & 0x3Fu);
        }
        if (c < least[extra] || c > 0x10FFFF) return false;
        if (n + (c >= 0x10000 ? 2 : 1) >= pathCapacity) return false;
        if (c >= 0x10000) {
            c -= 0x10000;
            out.text[n++] = static_cast<wchar_t>(0xD800 + (c >> 10));
            out.text[n++] = static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
        } else {
            out.text[n++] = static_cast<wchar_t>(c);
        }
    }
    out.text[n] = L'\0';
    out.size = n;
    return true;
}

// Another process holding a file refuses it for a moment: the host still
// writing or reading it, a second run, a virus scanner or an indexer. Such a
// refusal is tried again every 10 ms for up to half a second.
constexpr ULONGLONG holdRetryMs = 500;
constexpr DWORD holdPauseMs = 10;

class Patience {
public:
    // True, after a pause, while error says that another process holds the
    // file (for a rename also ERROR_ACCESS_DENIED, which it gives for a
    // file held open without delete sharing) and time is left.
    bool wait_again(DWORD error, bool accessDeniedToo = false)
    {
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                          (accessDeniedToo && error == ERROR_ACCESS_DENIED);
        if (!held || GetTickCount64() - start_ >= holdRetryMs) return false;
        Sleep(holdPauseMs);
        return true;
    }

private:
    ULONGLONG start_ = GetTickCount64();
};

// Opens an existing file (links followed), sharing it with every other
// process as the C runtime's opens do, and waits while another process
// holds it. INVALID_HANDLE_VALUE with the last error set otherwise.
HANDLE open_existing(const wchar_t* path, DWORD access)
{
    Patience patience;
    for (;;) {
        const HANDLE h = CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        const DWORD error = GetLastError();
        if (!patience.wait_again(error)) {
            SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
    }
}

// FILE_TYPE_DISK is a file on a disk; CON, NUL, COM ports and pipes are not
// (and a directory does not open without backup semantics).
bool is_regular(HANDLE h)
{
    return GetFileType(h) == FILE_TYPE_DISK;
}

// The length of path's directory part, its last separator (or the colon
// of a drive-relative name) included. UTF-16 has no unit that is part of a
// character and equal to a separator, unlike a Shift-JIS trail byte.
std::size_t directory_length(const WidePath& path)
{
    std::size_t n = path.size;
    while (n > 0 && path.text[n - 1] != L'\\' && path.text[n - 1] != L'/' && path.text[n - 1] != L':') --n;
    return n;
}

// The file the handle reaches, after every symbolic link and junction, into
// path, so that the target is replaced and the link kept. A volume without
// a drive letter (or a system that cannot tell) leaves path as given; false
// when the target's name does not fit.
bool final_path(HANDLE h, WidePath& path)
{
    WidePath found;
    const DWORD n = GetFinalPathNameByHandleW(h, found.text, pathCapacity, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return true;
    if (n >= pathCapacity) return false;
    path.size = 0;
    return path.append(found.text, n);
}

bool write_all(HANDLE h, const char* p, std::size_t n)
{
    while (n > 0) {
        const DWORD piece = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
        DWORD written = 0;
        if (!WriteFile(h, p, piece, &written, nullptr) || written == 0) return false;
        p += written;
        n -= written;
    }
    return true;
}

bool cut(HANDLE h)
{
    LARGE_INTEGER start = {};
    return SetFilePointerEx(h, start, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

// The new file beside the exchange file, from its creation to its rename,
// shared with the console handler: Ctrl+C, Ctrl+Break or the console window
// closed while it exists removes it, and never once it has been renamed.
// The handler runs on a thread of its own; the lock keeps it out of a rename
// and of an in-place write under way, and it ends the process while holding
// the lock, so that the run changes nothing after it.
CRITICAL_SECTION guard;
bool guardReady = false;
WidePath pendingTemp;
bool tempPending = false;

BOOL WINAPI on_console_event(DWORD)
{
    EnterCriticalSection(&guard);
    // Opened with FILE_SHARE_DELETE, the file can be marked while the run
    // still writes it; it goes with the last handle, the process's own.
    if (tempPending) DeleteFileW(pendingTemp.text);
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

void watch_console_events()
{
    if (guardReady) return;
    InitializeCriticalSection(&guard);
    guardReady = true;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

// Creates the next new file's name in pendingTemp after the directory part
// of target; INVALID_HANDLE_VALUE when every name tried was taken or the
// directory refuses it (the last error tells which).
HANDLE create_temp(const WidePath& target)
{
    const std::size_t directorySize = directory_length(target);
    DWORD error = ERROR_FILE_EXISTS;
    for (int i = 0; i < tempAttempts; ++i) {
        char name[tempNameSize];
        write_temp_name(name);
        wchar_t wideName[tempNameSize];
        std::size_t n = 0;
        for (; name[n] != '\0'; ++n) wideName[n] = static_cast<wchar_t>(name[n]);
        EnterCriticalSection(&guard);
        pendingTemp.size = 0;
        HANDLE h = INVALID_HANDLE_VALUE;
        if (!pendingTemp.append(target.text, directorySize) || !pendingTemp.append(wideName, n)) {
            error = ERROR_FILENAME_EXCED_RANGE;
        } else {
            h = CreateFileW(pendingTemp.text, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
            error = GetLastError();
            tempPending = h != INVALID_HANDLE_VALUE;
        }
        LeaveCriticalSection(&guard);
        if (h != INVALID_HANDLE_VALUE) return h;
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

void remove_temp()
{
    EnterCriticalSection(&guard);
    DeleteFileW(pendingTemp.text);
    tempPending = false;
    LeaveCriticalSection(&guard);
}

// A file that another process holds open (the host reading it, or a second
// run) refuses the rename for a moment: retried for up to half a second.
bool move_temp_over(const WidePath& target)
{
    Patience patience;
    for (;;) {
        EnterCriticalSection(&guard);
        const bool moved = MoveFileExW(pendingTemp.text, target.text, MOVEFILE_REPLACE_EXISTING) != 0;
        const DWORD error = GetLastError();
        if (moved) tempPending = false;
        LeaveCriticalSection(&guard);
        if (moved) return true;
        if (!patience.wait_again(error, true)) return false;
    }
}

// Locks the whole file, and every byte past its end, against other
// processes; waits while another process holds a lock on any of it.
bool lock_whole(HANDLE h)
{
    Patience patience;
    for (;;) {
        OVERLAPPED at = {};
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) return true;
        if (!patience.wait_again(GetLastError())) return false;
    }
}

void unlock_whole(HANDLE h)
{
    OVERLAPPED at = {};
    UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &at);
}

// Whether the disk can take size bytes in place of the file's: known only
// for a file that grows, and only when the system tells the free space (a
// quota or a compressed folder can still refuse the write).
bool room_for(HANDLE h, const WidePath& target, std::size_t size)
{
    LARGE_INTEGER old = {};
    if (!GetFileSizeEx(h, &old) || static_cast<ULONGLONG>(old.QuadPart) >= size) return true;
    WidePath dir;
    const std::size_t n = directory_length(target);
    if (n == 0 || !dir.append(target.text, n)) return true;
    ULARGE_INTEGER free = {};
    if (!GetDiskFreeSpaceExW(dir.text, &free, nullptr, nullptr)) return true;
    return free.QuadPart >= size - static_cast<ULONGLONG>(old.QuadPart);
}

// The last resort: the file itself is cut and written through h (open for
// writing; closed here), with the whole file locked, so that no other
// process writes it meanwhile and a file another process has locked is left
// as it is. What can be foreseen (a lock, no room) changes nothing; a failed
// write empties it, so the host never reads part of a record as a whole one,
// nor the outcome followed by old records.
bool rewrite_handle_in_place(HANDLE h, const WidePath& target, const char* bytes, std::size_t size)
{
    bool written = false;
    if (is_regular(h) && lock_whole(h)) {
        if (room_for(h, target, size)) {
            EnterCriticalSection(&guard);  // a console event waits for the whole outcome
            written = cut(h) && write_all(h, bytes, size);
            if (!written) cut(h);
            LeaveCriticalSection(&guard);
        }
        unlock_whole(h);
    }
    CloseHandle(h);
    return written;
}

// The steps of a replacement (see exchange/file_io_detail.h). The file is
// pre-opened to learn that it can be written, where its links end and how
// many names it has; it is opened again for a write in place, since a
// rename may have come between.
class WindowsSteps final : public file_io_detail::ReplaceSteps {
public:
    WindowsSteps() { watch_console_events(); }
    ~WindowsSteps() override
    {
        if (new_ != INVALID_HANDLE_VALUE) CloseHandle(new_);
        if (inPlace_ != INVALID_HANDLE_VALUE) CloseHandle(inPlace_);
    }
    WindowsSteps(const WindowsSteps&) = delete;
    WindowsSteps& operator=(const WindowsSteps&) = delete;

    file_io_detail::Found open_target(const char* path) override
    {
        using file_io_detail::Found;
        // Bytes that are no UTF-8, or a name too long for any file: the
        // system could not open it either.
        if (!wide_from_utf8(path, target_)) return Found::Refused;
        // Only a file that can be written, and only a regular one, is
        // replaced; for a link, its target.
        const HANDLE old = open_existing(target_.text, GENERIC_WRITE);
        if (old == INVALID_HANDLE_VALUE)
            return GetLastError() == ERROR_FILE_NOT_FOUND ? Found::Missing : Found::Refused;
        BY_HANDLE_FILE_INFORMATION info = {};
        const bool usable = is_regular(old) && final_path(old, target_);
        // NTFS has hard links too: a rename would leave the other names
        // holding the old bytes.
        linked_ = usable && GetFileInformationByHandle(old, &info) && info.nNumberOfLinks > 1;
        CloseHandle(old);
        return usable ? Found::File : Found::Refused;
    }

    bool must_stay_in_place() override { return linked_; }

    file_io_detail::Created create_new(bool) override
    {
        using file_io_detail::Created;
        new_ = create_temp(target_);
        if (new_ != INVALID_HANDLE_VALUE) return Created::Yes;
        return GetLastError() == ERROR_ACCESS_DENIED ? Created::DirectoryRefused : Created::Failed;
    }

    bool write_new(const char* bytes, std::size_t size) override { return write_all(new_, bytes, size); }

    // Nothing to carry: the new file takes its security from the directory,
    // as every file made there does.
    bool carry_over() override { return true; }

    bool close_new() override
    {
        const HANDLE h = new_;
        new_ = INVALID_HANDLE_VALUE;
        return CloseHandle(h) != 0;
    }

    // A console event ends the run in its handler, removing the new file.
    bool run_ending() override { return false; }

    bool rename_new() override { return move_temp_over(target_); }

    void remove_new() override
    {
        if (new_ != INVALID_HANDLE_VALUE) close_new();
        remove_temp();
    }

    bool create_target() override
    {
        inPlace_ = CreateFileW(target_.text, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        return inPlace_ != INVALID_HANDLE_VALUE;
    }

    bool rewrite_in_place(const char* bytes, std::size_t size) override
    {
        HANDLE h = inPlace_;
        inPlace_ = INVALID_HANDLE_VALUE;
        if (h == INVALID_HANDLE_VALUE) h = open_existing(target_.text, GENERIC_WRITE);
        return h != INVALID_HANDLE_VALUE && rewrite_handle_in_place(h, target_, bytes, size);
    }

private:
    WidePath target_;
    bool linked_ = false;
    HANDLE new_ = INVALID_HANDLE_VALUE;
    HANDLE inPlace_ = INVALID_HANDLE_VALUE;
};

// Opens an existing file with access (read only, or read and write), but
// only a regular file: -1 for anything else. The descriptor owns the handle.
int open_regular(const char* path, bool update)
{
    WidePath wide;
    if (!wide_from_utf8(path, wide)) return -1;
    const HANDLE h = open_existing(wide.text, update ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ);
    if (h == INVALID_HANDLE_VALUE) return -1;
    if (!is_regular(h)) {
        CloseHandle(h);
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), update ? 0 : _O_RDONLY);  // binary
    if (fd < 0) CloseHandle(h);
    return fd;
}

}  // namespace

int open_regular_for_reading(const char* path)
{
    return open_regular(path, false);
}

// A range that another process has locked refuses the read for a moment:
// waited for like a file held open.
long read_file_bytes(int fd, char* buf, std::size_t size)
{
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    const DWORD piece = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    Patience patience;
    for (;;) {
        DWORD got = 0;
        if (ReadFile(h, buf, piece, &got, nullptr)) return static_cast<long>(got);
        if (!patience.wait_again(GetLastError())) return -1;
    }
}

void close_file(int fd)
{
    _close(fd);
}

std::FILE* open_regular_file(const std::string& path, const char* mode)
{
    const int fd = open_regular(path.c_str(), std::strchr(mode, '+') != nullptr);
    if (fd < 0) return nullptr;
    std::FILE* f = _fdopen(fd, mode);
    if (!f) _close(fd);
    return f;
}

std::unique_ptr<file_io_detail::ReplaceSteps> file_io_detail::platform_steps()
{
    return std::make_unique<WindowsSteps>();
}

bool file_io_detail::replace_here(const char* path, const char* bytes, std::size_t size)
{
    WindowsSteps steps;
    return replace_with(steps, path, bytes, size);
}

bool write_at(std::FILE* f, long offset, const std::string& bytes)
{
    return std::fseek(f, offset, SEEK_SET) == 0 && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
           std::fflush(f) == 0;
}

void hold_file_size_signal()
{
}

#endif
