// exchange/file_io_posix.cpp: the file handling on POSIX systems: regular-file
// opening and the whole-or-nothing replacement of a file (see exchange/file_io.cpp).
//
// The replacement by rename gives the file a new inode, so it would break a
// hard link and drop what only the old inode carries (ACLs, extended
// attributes, an owner the user may not give away). Such a file is rewritten
// in place, as an editor does: there a SIGKILL or a device error between the
// cut and the end of the write can leave it empty, which the host reads as
// no result; the catchable signals that end a run are held until it is whole.
// While a new file exists those signals are held too, and one that came
// removes it before the run ends.
#ifndef _WIN32
#include "exchange/file_io.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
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
using file_io_detail::tempNameSize;
using file_io_detail::write_temp_name;

bool is_regular(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// The length of path's directory part, its last separator included.
std::size_t directory_length(const char* path, std::size_t size)
{
    const void* slash = memrchr(path, '/', size);
    return slash ? static_cast<std::size_t>(static_cast<const char*>(slash) - path) + 1 : 0;
}

// The file a chain of symbolic links ends at, whether or not it exists, so
// that the target is replaced and the link kept: false where the walk ends
// on a link (a chain longer than the system follows, a loop, a link that
// cannot be read), which no open could pass either, or where the target's
// path does not fit.
bool link_target(const char* path, PathBuffer& target)
{
    constexpr int maxLinks = 40;  // as many as Linux follows in one path
    if (!target.append(path)) return false;
    for (int i = 0;; ++i) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        if (i == maxLinks) return false;
        char next[PATH_MAX];
        const ssize_t n = readlink(target.c_str(), next, sizeof next);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof next) return false;
        const std::size_t keep = next[0] == '/' ? 0 : directory_length(target.c_str(), target.size());
        PathBuffer resolved;
        if (!resolved.append(target.c_str(), keep) || !resolved.append(next, static_cast<std::size_t>(n)))
            return false;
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
int create_new_file(const char* path, bool replacing)
{
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, replacing ? 0600 : 0666);
}

// A file made where none was, for the write in place, which cuts it only
// once it holds the lock: another run may have made it meanwhile.
int open_creating(const char* path)
{
    return open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
}

int open_truncating(const char* path)
{
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
}

// On Linux a close that fails with EINTR has closed the descriptor, and the
// data was written before it: that close succeeded.
bool close_fd(int fd)
{
    return close(fd) == 0 || errno == EINTR;
}

void empty_fd(int fd)
{
    if (ftruncate(fd, 0) != 0) {
        // Nothing more can be done: the file could not be written either.
    }
}

bool move_over(const char* from, const char* to)
{
    return rename(from, to) == 0;
}

// The signals that end a run from outside (a terminal, a session's end, a
// kill without -9) and that a run can catch.
constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

constexpr int fileSizeSignal[] = {SIGXFSZ};

#ifdef __GLIBC__
// glibc's set holds signal s as bit s - 1 of its words: the sets are
// constants, with nothing to build when the program starts.
template <std::size_t n>
constexpr sigset_t signal_set(const int (&signals)[n])
{
    constexpr int wordBits = 8 * sizeof(unsigned long);
    sigset_t set = {};
    for (const int s : signals) set.__val[(s - 1) / wordBits] |= 1ul << ((s - 1) % wordBits);
    return set;
}
constexpr sigset_t endingSignalSet = signal_set(endingSignals);
constexpr sigset_t fileSizeSignalSet = signal_set(fileSizeSignal);
#else
template <std::size_t n>
sigset_t signal_set(const int (&signals)[n])
{
    sigset_t set;
    sigemptyset(&set);
    for (const int s : signals) sigaddset(&set, s);
    return set;
}
const sigset_t endingSignalSet = signal_set(endingSignals);
const sigset_t fileSizeSignalSet = signal_set(fileSizeSignal);
#endif

// Holds the ending signals back while a step that must not be cut runs;
// one that arrives meanwhile takes effect when the object goes, or at
// release() where the step ends before that.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() { pthread_sigmask(SIG_BLOCK, &endingSignalSet, &before_); }
    ~EndingSignalsHeld() { release(); }
    void release()
    {
        if (released_) return;
        released_ = true;
        const int error = errno;  // the held step's, for its caller
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
        errno = error;
    }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t before_;
    bool released_ = false;
};

// True when one of the ending signals that the run does not ignore has come
// while they were held. A signal that the run was started with ignored stays
// ignored: Linux keeps even such a signal pending while it is blocked, so the
// disposition is asked, only of a signal that is there.
bool ending_signal_came()
{
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
#ifdef __GLIBC__
    if (sigisemptyset(&pending)) return false;  // nothing pending at all, the common case
#endif
    for (const int s : endingSignals) {
        if (!sigismember(&pending, s)) continue;
        struct sigaction current;
        if (sigaction(s, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) return true;
    }
    return false;
}

// True when a write of size bytes that ends at offset + size stays within
// the file-size limit.
bool within_size_limit(long long offset, std::size_t size)
{
    rlimit limit;
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           (offset >= 0 && static_cast<rlim_t>(offset) + size <= limit.rlim_cur);
}

// True unless the file system plainly lacks the blocks that size bytes
// take once the file's own blocks are freed by the cut. What it cannot
// see: a quota, and a copy-on-write file system that frees nothing at once.
bool room_for(int fd, const struct stat& st, std::size_t size)
{
    if (static_cast<unsigned long long>(size) <= static_cast<unsigned long long>(st.st_size)) return true;
    struct statvfs fs;
    if (fstatvfs(fd, &fs) != 0) return true;  // nothing to go by
    const unsigned long long block = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    if (block == 0) return true;
    const unsigned long long needed = (size + block - 1) / block;
    const unsigned long long held = static_cast<unsigned long long>(st.st_blocks) * 512 / block;
    // Root may use the blocks kept back for it; others only those available.
    const unsigned long long free = geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
    return needed <= held + free;
}

// Whether the file carries an extended attribute that a new file would not
// have (user.* or trusted.*; not the security.* ones that a system may give
// every file), or a POSIX access ACL with more than the three entries of the
// mode bits.
bool carries_attributes(int fd)
{
    // Most files have none: one call tells.
    const ssize_t length = flistxattr(fd, nullptr, 0);
    if (length <= 0) return false;
    // Far more than the few security.* names a system gives every file: a
    // longer list holds others.
    char names[4096];
    if (static_cast<std::size_t>(length) > sizeof names) return true;
    const ssize_t size = flistxattr(fd, names, sizeof names);
    if (size < 0) return errno == ERANGE;  // grown since: not only security.*
    static const char acl[] = "system.posix_acl_access";
    for (const char* name = names; name < names + size; name += std::strlen(name) + 1) {
        if (std::strncmp(name, "user.", 5) == 0 || std::strncmp(name, "trusted.", 8) == 0) return true;
        // A 4-byte header, then 8 bytes per entry.
        if (std::strcmp(name, acl) == 0 && fgetxattr(fd, acl, nullptr, 0) > 4 + 3 * 8) return true;
    }
    return false;
}

// Gives the new file the old one's owner, group and permission bits whole
// (setuid, setgid and sticky included): false when the system refuses any
// of them, as it refuses an ordinary user another user's ownership.
bool take_owner_and_mode(const struct stat& old, int to)
{
    struct stat st;
    if (fstat(to, &st) != 0) return false;
    if ((st.st_uid != old.st_uid || st.st_gid != old.st_gid) && fchown(to, old.st_uid, old.st_gid) != 0)
        return false;
    // After the owner: a change of owner clears the setuid and setgid bits.
    const mode_t mode = old.st_mode & 07777;
    if (fchmod(to, mode) != 0) return false;
    // The system drops setgid silently where the group is not the user's.
    return fstat(to, &st) == 0 && (st.st_mode & 07777) == mode && st.st_uid == old.st_uid &&
           st.st_gid == old.st_gid;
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
    // Of the status flags F_SETFL changes, the open set only O_NONBLOCK.
    fcntl(fd, F_SETFL, 0);
    return fd;
}

// Another run writing the same file in place (the host started it twice, or
// a second host works in the same folder) holds it for a moment: a lock
// that the other run holds is tried again every 10 ms for up to half a
// second, as on Windows.
constexpr long lockRetryMs = 500;
constexpr long lockPauseMs = 10;

long long monotonic_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Takes an exclusive lock on the whole file, and every byte past its end,
// for the open file description of fd: it goes with the descriptor's close,
// and no other run's in-place write of this file can come between the cut
// and the end of the write. False when another holds it for longer than the
// run waits. Where the system gives no such lock (an old kernel, a file
// system without locks), there is none to wait for and the write goes on.
bool lock_whole(int fd)
{
    const long long start = monotonic_ms();
    for (;;) {
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        whole.l_start = 0;
        whole.l_len = 0;  // to the end, however far it grows
        if (fcntl(fd, F_OFD_SETLK, &whole) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EACCES) return errno == EINVAL || errno == ENOLCK;
        if (monotonic_ms() - start >= lockRetryMs) return false;
        const timespec pause = {0, lockPauseMs * 1000000};
        nanosleep(&pause, nullptr);
    }
}

// The file itself is cut and written, through fd (open for writing, a
// regular file; closed here). What can be seen beforehand is checked first,
// and a check that fails leaves the file as it was: the outcome must fit
// under the file-size limit and, where it is longer than the file, in the
// file system. Then the lock, held until the close; then cut, then write,
// never the other way round: whatever still stops it part way (SIGKILL, a
// device error) leaves at worst an empty file, which the host reads as no
// result, never the outcome followed by the host's old records. A failed
// write empties the file; the ending signals are held until it is closed.
bool rewrite_in_place_fd(int fd, const char* target, const char* bytes, std::size_t size)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !within_size_limit(0, size) || !room_for(fd, st, size) ||
        !lock_whole(fd)) {
        close_fd(fd);
        return false;
    }
    EndingSignalsHeld held;
    if (ftruncate(fd, 0) != 0) {  // nothing changed
        close_fd(fd);
        return false;
    }
    bool written = write_fd(fd, bytes, size);
    if (!written) empty_fd(fd);
    if (!close_fd(fd) && written) {
        // The data may not have reached the file: no result rather than part of one.
        written = false;
        const int again = open_truncating(target);
        if (again >= 0) close_fd(again);
    }
    return written;
}

// The steps of a replacement (see exchange/file_io_detail.h). The new file lives,
// from its creation to its rename or removal, with the ending signals held,
// so that none ends the run while it exists: one that comes meanwhile is
// found before the rename, the file removed, and the run then ends by it
// with the host's bytes as they were. A signal that comes during the rename
// takes effect after it, on the whole outcome.
class PosixSteps final : public file_io_detail::ReplaceSteps {
public:
    PosixSteps() {}  // the path buffers are set up by their own constructors or as used, not zeroed
    ~PosixSteps() override
    {
        if (new_ >= 0) close_fd(new_);
        if (old_ >= 0) close_fd(old_);
        release_signals();
    }
    PosixSteps(const PosixSteps&) = delete;
    PosixSteps& operator=(const PosixSteps&) = delete;

    // Most paths name the file itself: one open that refuses a link as the
    // last component settles them. A link, or anything else that open
    // refuses, takes the walk to the link's target and the open there.
    file_io_detail::Found open_target(const char* path) override
    {
        using file_io_detail::Found;
        target_ = path;
        old_ = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
        if (old_ < 0) {
            if (errno == ENOENT) return Found::Missing;
            if (!link_target(path, resolved_)) return Found::Refused;
            target_ = resolved_.c_str();
            // Only a file that can be written, and only a regular one, is replaced.
            old_ = open_existing_for_writing(target_);
            if (old_ < 0) return errno == ENOENT ? Found::Missing : Found::Refused;
        }
        if (fstat(old_, &oldStat_) != 0 || !S_ISREG(oldStat_.st_mode)) return Found::Refused;
        return Found::File;
    }

    bool must_stay_in_place() override { return oldStat_.st_nlink > 1 || carries_attributes(old_); }

    file_io_detail::Created create_new(bool replacing) override
    {
        using file_io_detail::Created;
        held_.emplace();
        const std::size_t directorySize = directory_length(target_, std::strlen(target_));
        if (directorySize > sizeof temp_ - tempNameSize) {
            errno = ENAMETOOLONG;
        } else {
            std::memcpy(temp_, target_, directorySize);
            for (int i = 0; i < tempAttempts; ++i) {
                write_temp_name(temp_ + directorySize);
                new_ = create_new_file(temp_, replacing);
                if (new_ >= 0) return Created::Yes;
                if (errno != EEXIST) break;
            }
        }
        const bool refused = errno == EACCES || errno == EPERM;
        release_signals();
        return refused ? Created::DirectoryRefused : Created::Failed;
    }

    bool write_new(const char* bytes, std::size_t size) override { return write_fd(new_, bytes, size); }

    // After the write: a write by an ordinary user clears the setuid and
    // setgid bits.
    bool carry_over() override { return take_owner_and_mode(oldStat_, new_); }

    bool close_new() override
    {
        const int fd = new_;
        new_ = -1;
        return close_fd(fd);
    }

    bool run_ending() override { return ending_signal_came(); }

    bool rename_new() override
    {
        if (!move_over(temp_, target_)) return false;
        release_signals();
        return true;
    }

    void remove_new() override
    {
        if (new_ >= 0) close_new();
        unlink(temp_);
        release_signals();  // a signal that came ends the run here
    }

    bool create_target() override
    {
        old_ = open_creating(target_);
        return old_ >= 0;
    }

    bool rewrite_in_place(const char* bytes, std::size_t size) override
    {
        const int fd = old_;
        old_ = -1;
        return fd >= 0 && rewrite_in_place_fd(fd, target_, bytes, size);
    }

private:
    void release_signals()
    {
        if (held_) held_->release();
    }

    const char* target_ = "";  // the path given, or resolved_ where that is a link
    PathBuffer resolved_;      // the file a link ends at
    char temp_[pathCapacity];  // the new file's path
    int old_ = -1;
    struct stat oldStat_;  // set where open_target finds a file, read only then
    int new_ = -1;
    std::optional<EndingSignalsHeld> held_;
};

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

std::unique_ptr<file_io_detail::ReplaceSteps> file_io_detail::platform_steps()
{
    return std::make_unique<PosixSteps>();
}

bool file_io_detail::replace_here(const char* path, const char* bytes, std::size_t size)
{
    PosixSteps steps;
    return replace_with(steps, path, bytes, size);
}

bool write_at(std::FILE* f, long offset, const std::string& bytes)
{
    // The limit would stop the write part way and leave the bytes half old,
    // half new: refused whole instead.
    if (!within_size_limit(offset, bytes.size())) return false;
    return std::fseek(f, offset, SEEK_SET) == 0 && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
           std::fflush(f) == 0;
}

// Blocked rather than ignored: one call, with the set a constant. The
// signal a write past the limit raises then stays pending, the write fails
// with EFBIG, and the pending signal goes with the process; the run unblocks
// it nowhere (a held step puts back the mask it found, this one included).
void hold_file_size_signal()
{
    pthread_sigmask(SIG_BLOCK, &fileSizeSignalSet, nullptr);
}

#endif
