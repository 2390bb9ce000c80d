// exchange/file_io_posix.cpp: the file handling on POSIX systems: regular-file
// opening and the whole-or-nothing replacement of a file (see exchange/file_io.cpp).
#ifndef _WIN32
#include "exchange/file_io.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "exchange/file_io_detail.h"

std::uint64_t file_io_detail::name_seed()
{
    std::uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed)) return seed;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<std::uint64_t>(getpid()) << 32) ^
           mix(static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec));
}

namespace {

using file_io_detail::tempAttempts;
using file_io_detail::temp_name;

bool is_regular(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// The length of path's directory part, its last separator included.
std::size_t directory_length(const char* path, std::size_t size)
{
    while (size > 0 && path[size - 1] != '/') --size;
    return size;
}

void directory_of(const PathBuffer& path, PathBuffer& dir)
{
    dir.append(path.c_str(), directory_length(path.c_str(), path.size()));
}

// The file a chain of symbolic links ends at, whether or not it exists, so
// that the target is replaced and the link kept. A chain too long, or
// unreadable, stops where it is: opening it then fails as it would anyway.
// A target whose path does not fit leaves target not fits().
void link_target(const char* path, PathBuffer& target)
{
    constexpr int maxLinks = 40;
    if (!target.append(path)) return;
    for (int i = 0; i < maxLinks; ++i) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char next[PATH_MAX];
        const ssize_t n = readlink(target.c_str(), next, sizeof next);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof next) break;
        const std::size_t keep = next[0] == '/' ? 0 : directory_length(target.c_str(), target.size());
        PathBuffer resolved;
        if (!resolved.append(target.c_str(), keep) || !resolved.append(next, static_cast<std::size_t>(n))) {
            target = resolved;  // not fits(): the target cannot be named
            return;
        }
        target = resolved;
    }
}

bool write_fd(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// O_NONBLOCK: opening a FIFO for writing fails at once (ENXIO) when no
// process reads it, instead of waiting for one.
int open_existing_for_writing(const char* path)
{
    return open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// A replacement starts private (0600) and then takes the old file's mode;
// a file made where none was gets fopen's 0666 less the umask.
int create_new(const char* path, bool replacing)
{
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, replacing ? 0600 : 0666);
}

int open_truncating(const char* path)
{
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
}

bool close_fd(int fd)
{
    return close(fd) == 0;
}

void empty_fd(int fd)
{
    if (ftruncate(fd, 0) != 0) {
        // Nothing more can be done: the file could not be written either.
    }
}

void remove_file(const char* path)
{
    unlink(path);
}

bool move_over(const char* from, const char* to)
{
    return rename(from, to) == 0;
}

// The host keeps the file's permissions and, where allowed, its owner.
void copy_owner_and_mode(int from, int to)
{
    struct stat st;
    if (fstat(from, &st) != 0) return;
    if (st.st_uid != geteuid() || st.st_gid != getegid()) {
        if (fchown(to, st.st_uid, st.st_gid) != 0) {
            // Not permitted for this user: the file becomes the user's own.
        }
    }
    fchmod(to, st.st_mode & 0777);
}

// Opens an existing file with access (read only, or read and write), but
// only a regular file: -1 for anything else. On POSIX the open itself must
// not wait, so O_NONBLOCK, which a FIFO honours by failing or returning at
// once instead of waiting for its other end; the flag comes off again once
// the file is known to be regular.
int open_regular(const char* path, bool update)
{
    const int fd = open(path, (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (!is_regular(fd)) {
        close_fd(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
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
    for (;;) {
        const ssize_t n = read(fd, buf, size);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

void close_file(int fd)
{
    close_fd(fd);
}

std::FILE* open_regular_file(const std::string& path, const char* mode)
{
    const int fd = open_regular(path.c_str(), std::strchr(mode, '+') != nullptr);
    if (fd < 0) return nullptr;
    std::FILE* f = fdopen(fd, mode);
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
    // The limit would stop the write part way and leave the bytes half old,
    // half new: refused whole instead.
    rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        (offset < 0 || static_cast<rlim_t>(offset) + bytes.size() > limit.rlim_cur))
        return false;
    return std::fseek(f, offset, SEEK_SET) == 0 && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
           std::fflush(f) == 0;
}

void ignore_file_size_signal()
{
    signal(SIGXFSZ, SIG_IGN);
}

#endif
