// exchange/file_io.cpp: what the POSIX and the Windows file handling share:
// the path buffers, the names of the new files and the outline of a file's
// replacement. The platforms' own steps are in exchange/file_io_posix.cpp
// and exchange/file_io_windows.cpp.
//
// The host reads only the exchange file, so whatever stops a run part way (a
// kill, a full disk, a file-size limit, a second run in the same directory)
// must leave it either as the host wrote it or holding one whole outcome.
// Writing to a fresh file beside it and renaming that over it gives this:
// the rename swaps the whole file at once. No fsync: surviving a power loss
// is not the aim, only never exposing a partial file.
#include "exchange/file_io.h"

#include <cstdint>
#include <cstring>

#include "exchange/file_io_detail.h"

namespace file_io_detail {

std::uint64_t mix(std::uint64_t x)
{
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    return x ^ (x >> 31);
}

TempName temp_name()
{
    // Each name from the next step of a Weyl sequence, mixed. A run has one
    // thread: the seed needs no guard.
    static std::uint64_t state = 0;
    static bool seeded = false;
    if (!seeded) {
        state = name_seed();
        seeded = true;
    }
    state += 0x9e3779b97f4a7c15u;
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    TempName name;
    std::memcpy(name.text, tempPrefix, sizeof tempPrefix - 1);
    char* p = name.text + sizeof tempPrefix - 1;
    std::uint64_t bits = mix(state);
    for (int i = 0; i < tempRandomChars; ++i, bits /= 36) *p++ = alphabet[bits % 36];
    *p = '\0';
    return name;
}

// The outline of a replacement. The old file is opened first (for a link,
// its target), so that a file that cannot be written is never replaced.
// The bytes then go to a new file beside it, which takes the old one's
// owner and mode and is renamed over it once written and closed. Where a
// new file cannot take the old one's place whole (it would lose a second
// name or what else only the old file carries, or the directory refuses new
// files, or the rename is refused), the file is written in place instead:
// checked, locked, cut, written and closed. A missing file whose new file
// cannot be renamed into place is created and written in place the same way.
bool replace_with(ReplaceSteps& steps, const char* path, const char* bytes, std::size_t size)
{
    const Found found = steps.open_target(path);
    if (found == Found::Refused) return false;
    const bool exists = found == Found::File;
    if (exists && steps.must_stay_in_place()) return steps.rewrite_in_place(bytes, size);

    switch (steps.create_new(exists)) {
    case Created::Yes:
        break;
    case Created::DirectoryRefused:
        // A directory that refuses new files while the file is writable.
        return exists && steps.rewrite_in_place(bytes, size);
    case Created::Failed:
        return false;
    }
    bool written = steps.write_new(bytes, size);
    // A new file that cannot be given what the old one has is dropped, and
    // the old one written in place.
    if (written && exists && !steps.carry_over()) {
        steps.close_new();
        steps.remove_new();
        return steps.rewrite_in_place(bytes, size);
    }
    if (!steps.close_new()) written = false;
    if (!written || steps.run_ending()) {
        steps.remove_new();
        return false;
    }
    if (steps.rename_new()) return true;
    // Refused: over a mount point, by a sticky directory for another user's
    // file, or (Windows) by a process holding the file for longer than the
    // run waits.
    steps.remove_new();
    if (exists) return steps.rewrite_in_place(bytes, size);
    return steps.create_target() && steps.rewrite_in_place(bytes, size);
}

}  // namespace file_io_detail

bool replace_file(const char* path, const char* bytes, std::size_t size)
{
    return file_io_detail::replace_here(path, bytes, size);
}

PathBuffer::PathBuffer(const char* directory, const char* name)
{
    text_[0] = '\0';
    if (append(directory)) append(name);
}

bool PathBuffer::append(const char* text, std::size_t n)
{
    if (!fits_ || n >= pathCapacity - size_) {
        fits_ = false;
        text_[0] = '\0';
        return false;
    }
    std::memcpy(text_ + size_, text, n);
    size_ += n;
    text_[size_] = '\0';
    return true;
}

void PathBuffer::truncate(std::size_t n)
{
    if (!fits_ || n > size_) return;
    size_ = n;
    text_[size_] = '\0';
}

bool PathBuffer::append(const char* text)
{
    return append(text, std::strlen(text));
}
