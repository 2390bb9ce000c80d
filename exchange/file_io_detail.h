// exchange/file_io_detail.h: what the POSIX and the Windows file handling
// share: the names of the new files written beside the exchange file, and
// the steps of a file's replacement, which each platform supplies and
// replace_file (exchange/file_io.cpp) takes in one order on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace file_io_detail {

// The new file's name: the prefix and six random letters or digits, as long
// as "jwc_temp.txt", so that a directory whose exchange-file path fits also
// fits the new file's. Lower case only, for file systems that ignore case:
// 32 characters, five bits each, so 2^30 names.
constexpr char tempPrefix[] = "fillet";
constexpr int tempRandomChars = 6;
constexpr int tempAttempts = 100;  // names already taken before giving up

constexpr int tempNameSize = sizeof tempPrefix + tempRandomChars;  // its terminating NUL included

// Spreads the bits of x over all 64 (the finaliser of the SplitMix64
// generator), so that successive names share no visible pattern.
std::uint64_t mix(std::uint64_t x);

// Writes the next name of this run's sequence, NUL-terminated, into
// out[0, tempNameSize).
void write_temp_name(char* out);

// Where the names start: the system's random bytes where it gives them with
// one cheap call, else the process id and the clock, which already differ
// between two runs at the same moment. The names need only be hard to foresee
// and unlikely to meet: creating the file exclusively is what guarantees that
// no other run's file is used.
// (Each platform's file gives its own.)
std::uint64_t name_seed();

// What the pre-opening of the file to be replaced found.
enum class Found {
    File,     // a regular file, open for writing, not cut
    Missing,  // no file there yet: one may be made
    Refused,  // nothing to be written: not writable, no regular file, a
              // link chain that does not end at a file, a path too long
};

// Whether a new file could be made beside it.
enum class Created {
    Yes,
    DirectoryRefused,  // the directory takes no new file (its permissions)
    Failed,            // anything else: nothing is written
};

// One replacement's steps on one platform, in the order replace_file takes
// them; the object holds what they open and closes it when it goes.
class ReplaceSteps {
public:
    virtual ~ReplaceSteps() = default;

    // Follows path's links to the file they end at and opens that for
    // writing without cutting it.
    virtual Found open_target(const char* path) = 0;
    // Whether a new file would lose what the file carries (a second name, and
    // on POSIX extended attributes or an access ACL): it is then written in
    // place.
    virtual bool must_stay_in_place() = 0;
    // Makes the new file beside the target; replacing tells whether a file
    // is there to be replaced. From here until rename_new or remove_new, the
    // platform keeps an interrupted run from leaving the new file behind.
    virtual Created create_new(bool replacing) = 0;
    virtual bool write_new(const char* bytes, std::size_t size) = 0;
    // Gives the new file what the old one has that a new file lacks (POSIX:
    // owner, group and mode): false when the system refuses it.
    virtual bool carry_over() = 0;
    virtual bool close_new() = 0;
    // Whether something that ends the run came while the new file existed;
    // it is then removed, and the run ends by it.
    virtual bool run_ending() = 0;
    // Renames the new file over the target: false when refused.
    virtual bool rename_new() = 0;
    virtual void remove_new() = 0;
    // Creates the missing target, empty, for the write in place.
    virtual bool create_target() = 0;
    // The in-place checks, the lock, the cut, the write and the close of the
    // target opened above: true when it holds the bytes.
    virtual bool rewrite_in_place(const char* bytes, std::size_t size) = 0;
};

// This platform's steps, on the heap (for a test that takes them one by one).
std::unique_ptr<ReplaceSteps> platform_steps();

// The replacement of path through this platform's steps, held on the stack:
// what replace_file does. (A value-initialised heap object would first be
// zeroed whole, its path buffers included, and the first allocation sets up
// the allocator: each costs a run more than the whole replacement.)
bool replace_here(const char* path, const char* bytes, std::size_t size);

// The replacement of path by [bytes, bytes + size) through steps: the
// outline that replace_file follows on every platform. A template, so that
// a platform's own final class of steps is called directly, each step
// inlined where it is small; a test's steps go through ReplaceSteps.
//
// The old file is opened first (for a link, its target), so that a file
// that cannot be written is never replaced. The bytes then go to a new file
// beside it, which takes the old one's owner and mode and is renamed over it
// once written and closed. Where a new file cannot take the old one's place
// whole (it would lose a second name or what else only the old file
// carries, or the directory refuses new files, or the rename is refused),
// the file is written in place instead: checked, locked, cut, written and
// closed. A missing file whose new file cannot be renamed into place is
// created and written in place the same way.
template <class Steps>
bool replace_with(Steps& steps, const char* path, const char* bytes, std::size_t size)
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
