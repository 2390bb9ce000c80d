// exchange/file_io_detail.h: what the POSIX and the Windows file handling
// share: the names of the new files written beside the exchange file.
#pragma once

#include <cstdint>

namespace file_io_detail {

// The new file's name: the prefix and six random letters or digits, as long
// as "jwc_temp.txt", so that a directory whose exchange-file path fits also
// fits the new file's. Lower case only, for file systems that ignore case.
constexpr char tempPrefix[] = "fillet";
constexpr int tempRandomChars = 6;
constexpr int tempAttempts = 100;  // names already taken before giving up

struct TempName {
    char text[sizeof tempPrefix + tempRandomChars];  // NUL-terminated
};

// Spreads the bits of x over all 64 (the finaliser of the SplitMix64
// generator), so that successive names share no visible pattern.
std::uint64_t mix(std::uint64_t x);

// The next name of this run's sequence.
TempName temp_name();

// Where the names start: the system's random bytes where it gives them with
// one cheap call, else the process id and the clock, which already differ
// between two runs at the same moment. The names need only be hard to foresee
// and unlikely to meet: creating the file with O_EXCL is what guarantees that
// no other run's file is used.
// (Each platform's file gives its own.)
std::uint64_t name_seed();

}  // namespace file_io_detail
