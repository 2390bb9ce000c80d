// fuzz/e_format_fuzz.cpp: the "%e" formatter against std::to_chars. Each 8
// bytes of the input are a bit pattern, tried as it is, with its exponent
// moved into the range that the formatter computes exactly, as a small odd
// integer scaled by a power of two (which makes exact ties of the seventh
// digit common), and with the neighbours of each. Any difference aborts. The
// number of patterns compared is printed at exit.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "decimal/e_format.h"
#include "math/bits.h"

namespace {

struct Count {
    unsigned long long patterns = 0;
    ~Count() { std::fprintf(stderr, "e_format_fuzz: %llu bit patterns compared, no difference\n", patterns); }
} compared;

void compare(double v)
{
    char mine[eFieldSize];
    char theirs[64];
    char* const m = format_e(mine, v);
    char* const t = std::to_chars(theirs, theirs + sizeof theirs, v, std::chars_format::scientific, 6).ptr;
    ++compared.patterns;
    if (m - mine != t - theirs || std::memcmp(mine, theirs, static_cast<std::size_t>(t - theirs)) != 0) {
        std::fprintf(stderr, "%a: %.*s instead of %.*s\n", v, static_cast<int>(m - mine), mine,
                     static_cast<int>(t - theirs), theirs);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (std::size_t at = 0; at < size; at += 8) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, data + at, size - at < 8 ? size - at : 8);
        const std::uint64_t exponent = 1023 - 70 + (bits >> 52) % 210;  // about 1e-21 to 1e42
        const double values[] = {
            from_bits(bits),
            from_bits((bits & 0x800FFFFFFFFFFFFFull) | (exponent << 52)),
            std::ldexp(static_cast<double>((bits & 0xFFFFFFF) | 1), static_cast<int>(bits >> 58) - 40),
        };
        for (double v : values) {
            compare(v);
            compare(std::nextafter(v, 0.0));
            compare(std::nextafter(v, v > 0 ? HUGE_VAL : -HUGE_VAL));
        }
    }
    return 0;
}
