// exchange/file_io.cpp: what the POSIX and the Windows file handling share:
// the path buffers and the names of the new files. The outline of a file's
// replacement is in exchange/file_io_detail.h, the platforms' own steps in
// exchange/file_io_posix.cpp and exchange/file_io_windows.cpp.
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

void write_temp_name(char* out)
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
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuv";
    static_assert(sizeof alphabet - 1 == 32, "five bits a character");
    std::memcpy(out, tempPrefix, sizeof tempPrefix - 1);
    char* p = out + sizeof tempPrefix - 1;
    std::uint64_t bits = mix(state);
    for (int i = 0; i < tempRandomChars; ++i, bits >>= 5) *p++ = alphabet[bits & 31];
    *p = '\0';
}

}  // namespace file_io_detail

bool replace_file(const char* path, const char* bytes, std::size_t size)
{
    return file_io_detail::replace_here(path, bytes, size);
}

PathBuffer::PathBuffer(const char* directory, const char* name)
{
    const std::size_t d = std::strlen(directory);
    const std::size_t n = std::strlen(name);
    if (d >= pathCapacity || n >= pathCapacity - d) {
        fits_ = false;
        text_[0] = '\0';
        return;
    }
    std::memcpy(text_, directory, d);
    std::memcpy(text_ + d, name, n + 1);
    size_ = d + n;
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

bool PathBuffer::append(const char* text)
{
    return append(text, std::strlen(text));
}
