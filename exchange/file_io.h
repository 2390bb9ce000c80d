// exchange/file_io.h: how the tool opens and writes the files it shares with
// the host, so that the host never finds a cut or emptied exchange file and a
// FIFO or a device in a file's place never blocks a run.
#pragma once

#include <cstdio>
#include <string>

// Opens an existing file as std::fopen does with mode ("rb" or "r+b"), but
// only a regular file (after following links): a FIFO, a device or a
// directory gives nullptr at once, without blocking and without a byte read.
std::FILE* open_regular_file(const std::string& path, const char* mode);

// Makes path hold exactly bytes, whole or not at all. The file (for a link,
// its target; the link stays) is first opened for writing without being
// truncated: when that fails, or it is no regular file, nothing is written.
// The bytes then go to a new file of a name no other run can pick, in the
// same directory, which is renamed over the file once every write and the
// close have succeeded; a failed write removes it and leaves the file as it
// was. Only when the directory refuses new files or the rename is refused is
// the file rewritten in place, and a failed write there leaves it empty,
// never cut. A missing file is created. True when path holds bytes.
bool replace_file(const std::string& path, const std::string& bytes);

// Writes bytes over the file's bytes at offset and flushes them: true when
// all are written. A write that the file-size limit would cut is not begun.
bool write_at(std::FILE* f, long offset, const std::string& bytes);

// Makes a write past the file-size limit fail like any other write instead
// of ending the process (SIGXFSZ on POSIX; nothing to do on Windows).
void ignore_file_size_signal();
