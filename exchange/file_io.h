// exchange/file_io.h: how the tool opens and writes the files it shares with
// the host, so that the host never finds a cut or emptied exchange file and a
// FIFO or a device in a file's place never blocks a run.
//
// The files are handled through the system's file descriptors and paths are
// held in fixed buffers: a run is short, and the C library's streams and
// heap strings would cost more than the rest of it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Room for the longest path the tool opens, its terminating NUL included:
// Linux takes no longer path (PATH_MAX), and the Windows functions the tool
// calls take far shorter ones. A path that does not fit names no file that
// could be opened, and is treated so.
constexpr std::size_t pathCapacity = 4096;

// A path built in place: a directory text followed by a file name. Text that
// would not fit leaves it not fits(), its bytes unusable; nothing is cut.
class PathBuffer {
public:
    PathBuffer() { text_[0] = '\0'; }
    PathBuffer(const char* directory, const char* name);

    // Appends [text, text + n); false, and not fits() from then on, when the
    // path would not fit.
    bool append(const char* text, std::size_t n);
    bool append(const char* text);

    bool fits() const { return fits_; }
    const char* c_str() const { return text_; }
    std::size_t size() const { return size_; }

private:
    char text_[pathCapacity];
    std::size_t size_ = 0;
    bool fits_ = true;
};

// Opens an existing file for reading, but only a regular file (after
// following links): a FIFO, a device or a directory gives -1 at once,
// without blocking and without a byte read. The descriptor is for
// read_file_bytes and close_file.
int open_regular_for_reading(const char* path);
// Reads up to size bytes: the count read, 0 at the end of the file, -1 on an
// error.
long read_file_bytes(int fd, char* buf, std::size_t size);
void close_file(int fd);

// Opens an existing file as std::fopen does with mode ("rb" or "r+b"), but
// only a regular file, as open_regular_for_reading.
std::FILE* open_regular_file(const std::string& path, const char* mode);

// Makes path hold exactly [bytes, bytes + size), whole or not at all. The
// file (for a link, its target; the link stays) is first opened for writing
// without being truncated: when that fails, or it is no regular file, or the
// links end at no file (a chain longer than the system follows, a loop),
// nothing is written. The bytes then go to a new file of a name no other run
// can pick, in the same directory, which is renamed over the file once every
// write and the close have succeeded; a failed write removes it and leaves
// the file as it was. The file is rewritten in place instead where a new file
// cannot take its place whole: when the directory refuses new files or the
// rename is refused, when the file has a second name (a hard link), and
// (POSIX) when it has an access ACL or user.* or trusted.* extended
// attributes, or an owner, group or mode that the new file cannot be given.
// In place, the file is locked against other runs from before the cut until
// it is closed (a lock another process holds is waited for up to half a
// second, then nothing is written); a fault that can be foreseen (the
// file-size limit, a full file system) changes nothing, and one that cannot
// leaves the file empty, never cut. A missing file is created, in place
// where the new file cannot be renamed into its place. True when path holds
// the bytes.
bool replace_file(const char* path, const char* bytes, std::size_t size);

// Writes bytes over the file's bytes at offset and flushes them: true when
// all are written. A write that the file-size limit would cut is not begun.
bool write_at(std::FILE* f, long offset, const std::string& bytes);

#ifdef _WIN32
// Windows gives the command line as UTF-16, and the tool holds paths as
// bytes: each argument becomes UTF-8, and every function here that takes a
// path turns it back into the same UTF-16 name, so that any name opens,
// whatever the ANSI code page. A lone surrogate, which a file name may hold
// though no text does, becomes the three bytes of its code point.
std::string utf8_from_wide(const wchar_t* text);
#endif

// Makes a write past the file-size limit fail like any other write instead
// of ending the process (SIGXFSZ on POSIX; nothing to do on Windows).
void hold_file_size_signal();
