// decimal/e_format.cpp: "%e" from the exact binary value. A double is m x 2^k
// with m below 2^53; for the magnitudes that drawings use, m x 2^k / 10^s
// (s chosen so that the quotient has seven digits) is computed exactly in
// 128-bit integers, and the remainder decides the rounding. Other values
// (zero aside, beyond about 1e-16 to 1e38, subnormal, infinite, NaN) go to
// std::to_chars, which is exact everywhere but costs several times as much.
#include "decimal/e_format.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "math/bits.h"

namespace {

constexpr int eDigits = 6;  // the precision of "%e"

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 u128;

constexpr std::uint64_t lowest7 = 1000000;    // 10^6: seven digits at least
constexpr std::uint64_t beyond7 = 10000000;   // 10^7: more than seven
constexpr int maxPower = 38;                  // 10^38 < 2^127
constexpr int maxScaleUp = 22;                // m x 10^22 < 2^127

struct Powers {
    u128 value[maxPower + 1];
    int bits[maxPower + 1];  // bit length of each
};

constexpr Powers make_powers()
{
    Powers p = {};
    u128 v = 1;
    for (int i = 0; i <= maxPower; ++i) {
        p.value[i] = v;
        int n = 0;
        for (u128 w = v; w != 0; w >>= 1) ++n;
        p.bits[i] = n;
        v *= 10;
    }
    return p;
}
constexpr Powers powers = make_powers();

int bit_length(std::uint64_t v)
{
    int n = 0;
    for (; v != 0; v >>= 1) ++n;
    return n;
}

// The quotient q = floor(m x 2^k / 10^s) and where the remainder lies
// against half of the divisor (-1 below, 0 exactly half, +1 above; a zero
// remainder counts as below). False when an operand would not fit 127 bits.
inline bool scaled(std::uint64_t m, int k, int s, std::uint64_t& q, int& half)
{
    u128 num = m;
    u128 den = 1;
    if (s >= 0) {
        if (s > maxPower) return false;
        den = powers.value[s];
        if (k >= 0) {
            if (k + bit_length(m) > 127) return false;
            num <<= k;
        } else {
            if (-k + powers.bits[s] > 127) return false;
            den <<= -k;
        }
    } else {
        if (-s > maxScaleUp) return false;
        num *= powers.value[-s];
        if (k >= 0) {
            return false;  // an integer of 2^52 or more never needs s < 0
        }
        if (-k > 127) return false;
        den <<= -k;
    }
    u128 quotient = 0;
    u128 rest = 0;
    if (s < 0) {
        quotient = num >> -k;
        rest = num & (den - 1);
    } else if ((den >> 64) == 0 && (num >> 64) == 0) {
        const std::uint64_t n = static_cast<std::uint64_t>(num);
        const std::uint64_t d = static_cast<std::uint64_t>(den);
        quotient = n / d;
        rest = n % d;
    } else {
        quotient = num / den;
        rest = num % den;
    }
    if ((quotient >> 64) != 0) return false;
    q = static_cast<std::uint64_t>(quotient);
    const u128 other = den - rest;  // rest compared with den / 2 without overflow
    half = rest == 0 ? -1 : rest < other ? -1 : rest == other ? 0 : 1;
    return true;
}

constexpr char digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Seven digits q (10^6 <= q < 10^7) with the point after the first, then
// the exponent with its sign and two or three digits.
char* write_field(char* out, bool negative, std::uint32_t q, int exponent)
{
    *out = '-';
    out += negative;
    out[0] = static_cast<char>('0' + q / 1000000);
    out[1] = '.';
    const std::uint32_t fraction = q % 1000000;
    std::memcpy(out + 2, digitPairs + 2 * (fraction / 10000), 2);
    std::memcpy(out + 4, digitPairs + 2 * (fraction / 100 % 100), 2);
    std::memcpy(out + 6, digitPairs + 2 * (fraction % 100), 2);
    out[8] = 'e';
    out[9] = exponent < 0 ? '-' : '+';
    unsigned e = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    out += 10;
    if (e >= 100) {
        *out++ = static_cast<char>('0' + e / 100);
        e %= 100;
    }
    out[0] = static_cast<char>('0' + e / 10);
    out[1] = static_cast<char>('0' + e % 10);
    return out + 2;
}

bool format_exact(char*& out, double value)
{
    const std::uint64_t bits = bits_of(value);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0 && fraction == 0) {
        out = write_field(out, negative, 0, 0);
        return true;
    }
    if (biased == 0 || biased == 0x7FF) return false;  // subnormal, infinite or NaN

    const std::uint64_t m = fraction | (std::uint64_t{1} << 52);
    const int k = biased - 1075;         // value = m x 2^k
    const int e2 = biased - 1023;        // 2^e2 <= value < 2^(e2 + 1)
    // About e2 x log10(2) (78913 / 2^18), rounded down; the loops below
    // settle the decimal exponent, so that q has exactly seven digits.
    int exponent = ((e2 * 78913 + (1 << 30)) >> 18) - (1 << 12);
    std::uint64_t q = 0;
    int half = 0;
    if (!scaled(m, k, exponent - eDigits, q, half)) return false;
    while (q >= beyond7) {
        ++exponent;
        if (!scaled(m, k, exponent - eDigits, q, half)) return false;
    }
    while (q < lowest7) {
        --exponent;
        if (!scaled(m, k, exponent - eDigits, q, half)) return false;
    }
    if (half > 0 || (half == 0 && (q & 1) != 0)) ++q;
    if (q == beyond7) {  // 9.9999995 and above round up to the next power of ten
        q = lowest7;
        ++exponent;
    }
    out = write_field(out, negative, static_cast<std::uint32_t>(q), exponent);
    return true;
}
#else
bool format_exact(char*&, double)
{
    return false;  // no 128-bit integers: std::to_chars does all of it
}
#endif

}  // namespace

char* format_e(char* out, double value)
{
    char* end = out;
    if (format_exact(end, value)) return end;
    return std::to_chars(out, out + eFieldSize, value, std::chars_format::scientific, eDigits).ptr;
}
