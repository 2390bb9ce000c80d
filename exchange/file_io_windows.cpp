// exchange/file_io_windows.cpp: the file handling on Windows: regular-file
// opening and the whole-or-nothing replacement of a file (see exchange/file_io.cpp).
#ifdef _WIN32
#include "exchange/file_io.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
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

namespace {

using file_io_detail::tempAttempts;
using file_io_detail::temp_name;

// FILE_TYPE_DISK is a file on a disk; CON, NUL, COM ports and pipes are not.
bool is_regular(int fd)
{
    const intptr_t handle = _get_osfhandle(fd);
    return handle != -1 && GetFileType(reinterpret_cast<HANDLE>(handle)) == FILE_TYPE_DISK;
}

// The directory part of path into dir, kept as given (relative stays
// relative). The name part comes from the system's own parsing: a Shift-JIS
// trail byte can equal the separator, so the text is never scanned for it
// byte by byte. Without a name part, dir stays empty.
void directory_of(const PathBuffer& path, PathBuffer& dir)
{
    char full[pathCapacity];
    char* name = nullptr;
    const DWORD n = GetFullPathNameA(path.c_str(), pathCapacity, full, &name);
    if (n == 0 || n >= pathCapacity || !name) return;
    const std::size_t nameLength = std::strlen(name);
    if (path.size() >= nameLength && std::memcmp(path.c_str() + path.size() - nameLength, name, nameLength) == 0) {
        dir.append(path.c_str(), path.size() - nameLength);
    } else {
        dir.append(full, static_cast<std::size_t>(name - full));
    }
}

// Links are not followed on Windows: the path is the file.
void link_target(const char* path, PathBuffer& target)
{
    target.append(path);
}

bool write_fd(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        const unsigned piece = n > 0x40000000u ? 0x40000000u : static_cast<unsigned>(n);
        const int w = _write(fd, p, piece);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

int open_existing_for_writing(const char* path)
{
    return _open(path, _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

int create_new(const char* path, bool)
{
    return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

int open_truncating(const char* path)
{
    return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

bool close_fd(int fd)
{
    return _close(fd) == 0;
}

void empty_fd(int fd)
{
    _chsize(fd, 0);
}

void remove_file(const char* path)
{
    _unlink(path);
}

// A file that another process holds open (the host reading it, or a second
// run) refuses the rename for a moment: retried for up to half a second.
constexpr ULONGLONG renameRetryMs = 500;
constexpr DWORD renamePauseMs = 10;

bool move_over(const char* from, const char* to)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return true;
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
        if (GetTickCount64() - start >= renameRetryMs) return false;
        Sleep(renamePauseMs);
    }
}

// Permissions stay with the new file's defaults on Windows.
void copy_owner_and_mode(int, int) {}

// Opens an existing file with access (read only, or read and write), but
// only a regular file: -1 for anything else. On POSIX the open itself must
// not wait, so O_NONBLOCK, which a FIFO honours by failing or returning at
// once instead of waiting for its other end; the flag comes off again once
// the file is known to be regular.
int open_regular(const char* path, bool update)
{
    const int fd = _open(path, (update ? _O_RDWR : _O_RDONLY) | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) return -1;
    if (!is_regular(fd)) {
        close_fd(fd);
        return -1;
    }
    return fd;
}

// The last resort: the file itself is cut and written. A failed write empties
// it, so the host never reads part of a record as a whole one.
bool rewrite_in_place(const char* target, const char* bytes, std::size_t size)
{
    const int fd = open_truncating(target);
    if (fd < 0) return false;
    if (!is_regular(fd)) {
        close_fd(fd);
        return false;
    }
    bool written = write_fd(fd, bytes, size);
    if (!written) empty_fd(fd);
    if (!close_fd(fd) && written) {
        written = false;
        const int again = open_truncating(target);
        if (again >= 0) close_fd(again);
    }
    return written;
}

}  // namespace

int open_regular_for_reading(const char* path)
{
    return open_regular(path, false);
}

long read_file_bytes(int fd, char* buf, std::size_t size)
{
    const unsigned piece = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
    return _read(fd, buf, piece);
}

void close_file(int fd)
{
    close_fd(fd);
}

std::FILE* open_regular_file(const std::string& path, const char* mode)
{
    const int fd = open_regular(path.c_str(), std::strchr(mode, '+') != nullptr);
    if (fd < 0) return nullptr;
    std::FILE* f = _fdopen(fd, mode);
    if (!f) close_fd(fd);
    return f;
}

bool replace_file(const char* path, const char* bytes, std::size_t size)
{
    PathBuffer target;
    link_target(path, target);
    // A path too long for any file: the system would refuse it too.
    if (!target.fits()) return false;

    // Only a file that can be written, and only a regular one, is replaced.
    const int old = open_existing_for_writing(target.c_str());
    const bool exists = old >= 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && !is_regular(old)) {
        close_fd(old);
        return false;
    }

    PathBuffer temp;
    directory_of(target, temp);
    const std::size_t directorySize = temp.size();
    int fd = -1;
    for (int i = 0; i < tempAttempts && fd < 0; ++i) {
        temp.truncate(directorySize);
        if (!temp.append(temp_name().text)) {
            errno = ENAMETOOLONG;
            break;
        }
        fd = create_new(temp.c_str(), exists);
        if (fd < 0 && errno != EEXIST) break;
    }
    const int createError = errno;
    if (exists) {
        if (fd >= 0) copy_owner_and_mode(old, fd);
        close_fd(old);
    }
    if (fd < 0) {
        // A directory that refuses new files while the file is writable.
        if (createError == EACCES || createError == EPERM) return rewrite_in_place(target.c_str(), bytes, size);
        return false;
    }

    bool written = write_fd(fd, bytes, size);
    if (!close_fd(fd)) written = false;
    if (!written) {
        remove_file(temp.c_str());
        return false;
    }
    if (move_over(temp.c_str(), target.c_str())) return true;
    // Refused, as over a mount point or in a directory whose sticky bit
    // protects another user's file.
    remove_file(temp.c_str());
    return rewrite_in_place(target.c_str(), bytes, size);
}

bool write_at(std::FILE* f, long offset, const std::string& bytes)
{
    return std::fseek(f, offset, SEEK_SET) == 0 && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
           std::fflush(f) == 0;
}

void ignore_file_size_signal()
{
}

#endif
