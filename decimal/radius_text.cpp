// decimal/radius_text.cpp: the short decimals of a radius, rounded in a
// chosen direction by exact comparison. A positive double is m x 2^k with m
// below 2^53; a short decimal is n x 10^q = n 5^q x 2^q. Multiplying the side
// with the negative power of five through leaves two integers below 2^128,
// each times a power of two, and those compare exactly. A double quotient
// gives the digits to within one, and the comparisons settle them, so the
// direction is right for every double and no C runtime's printf or strtod
// takes part.
#include "decimal/radius_text.h"

#include <cmath>
#include <cstdint>

#include "decimal/number.h"
#include "math/bits.h"

namespace {

// Unsigned integers of 128 bits, as two halves: enough for m 5^6 and n 5^8.
struct Wide {
    std::uint64_t hi, lo;
};

Wide times(Wide a, std::uint32_t f)
{
    const std::uint64_t lo0 = (a.lo & 0xFFFFFFFFu) * f;
    const std::uint64_t lo1 = (a.lo >> 32) * f + (lo0 >> 32);
    return {a.hi * f + (lo1 >> 32), (lo1 << 32) | (lo0 & 0xFFFFFFFFu)};
}

Wide shifted_left(Wide a, int s)  // 0 <= s < 128, no bit lost
{
    if (s == 0) return a;
    if (s >= 64) return {a.lo << (s - 64), 0};
    return {(a.hi << s) | (a.lo >> (64 - s)), a.lo << s};
}

int bit_length(std::uint64_t v)
{
    int n = 0;
    for (; v; v >>= 1) ++n;
    return n;
}

int bit_length(Wide a)
{
    return a.hi ? 64 + bit_length(a.hi) : bit_length(a.lo);
}

// The sign of a x 2^ea - b x 2^eb.
int compare(Wide a, int ea, Wide b, int eb)
{
    const int la = bit_length(a);
    const int lb = bit_length(b);
    if (la == 0 || lb == 0) return (la != 0) - (lb != 0);
    // The positions of the leading bits decide, unless they are equal; then
    // the one with the larger exponent moves to the other's, which keeps it
    // within 128 bits.
    if (la + ea != lb + eb) return la + ea < lb + eb ? -1 : 1;
    if (ea > eb) a = shifted_left(a, ea - eb);
    if (eb > ea) b = shifted_left(b, eb - ea);
    if (a.hi != b.hi) return a.hi < b.hi ? -1 : 1;
    return (a.lo > b.lo) - (a.lo < b.lo);
}

Wide times_pow5(Wide a, int e)
{
    for (; e > 0; --e) a = times(a, 5);
    return a;
}

// A positive finite double as m x 2^k.
struct Binary {
    std::uint64_t m;
    int k;
};

Binary binary_of(double x)
{
    const std::uint64_t bits = bits_of(x);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) return {fraction, -1074};  // subnormal
    return {fraction | (std::uint64_t{1} << 52), biased - 1075};
}

// The sign of x - n x 10^q.
int compare(Binary x, std::uint32_t n, int q)
{
    Wide a = {0, x.m};
    Wide b = {0, n};
    if (q >= 0) b = times_pow5(b, q);
    else a = times_pow5(a, -q);
    return compare(a, x.k, b, q);
}

// 10^p for p from -6 to 8, for the estimate only (the negative ones are not
// exact, and need not be).
double power_of_ten(int p)
{
    double t = 1.0;
    for (int i = 0; i < (p < 0 ? -p : p); ++i) t *= 10.0;
    return p < 0 ? 1.0 / t : t;
}

constexpr int lowestExponent = -5;   // "0.0000d": seven characters
constexpr int highestExponent = 3;   // "dddd000": seven characters
constexpr std::uint32_t fourDigits = 10000;

}  // namespace

bool short_decimal_toward(double value, bool up, ShortDecimal& out)
{
    if (!(value > 0.0) || !std::isfinite(value)) return false;
    const Binary x = binary_of(value);
    if (compare(x, 1, highestExponent + radiusTextDigits) >= 0) return false;  // 10^7 and above
    // The decade: 10^e <= value < 10^(e+1); below 10^-5 any e under -5 will do.
    int e = lowestExponent - 1;
    for (int j = highestExponent + radiusTextDigits - 1; j >= lowestExponent; --j) {
        if (compare(x, 1, j) >= 0) {
            e = j;
            break;
        }
    }
    int q = e - (radiusTextDigits - 1);
    if (q < lowestExponent) q = lowestExponent;
    // The digits below value at q: a quotient within one of them, settled exactly.
    const double estimate = q < 0 ? value * power_of_ten(-q) : value / power_of_ten(q);
    std::int32_t n = static_cast<std::int32_t>(estimate);  // below 10^4 + 1, and never negative
    while (n > 0 && compare(x, static_cast<std::uint32_t>(n), q) < 0) --n;
    while (compare(x, static_cast<std::uint32_t>(n + 1), q) >= 0) ++n;
    std::uint32_t digits = static_cast<std::uint32_t>(n);
    if (up && (digits == 0 || compare(x, digits, q) != 0)) ++digits;
    if (digits == fourDigits) {  // up into the next decade
        digits /= 10;
        ++q;
    }
    if (digits == 0 || q > highestExponent) return false;
    out = {digits, q};
    return true;
}

bool step_short_decimal(ShortDecimal& d, bool up)
{
    ShortDecimal next = d;
    if (up) {
        if (++next.digits == fourDigits) {
            next.digits /= 10;
            ++next.exponent;
        }
        if (next.exponent > highestExponent) return false;
    } else {
        if (next.digits <= 1) return false;
        --next.digits;
    }
    d = next;
    return true;
}

int write_short_decimal(const ShortDecimal& d, char* out)
{
    std::uint32_t digits = d.digits;
    int exponent = d.exponent;
    while (exponent < 0 && digits % 10 == 0) {
        digits /= 10;
        ++exponent;
    }
    // The digits from the last, with zeros before the first where the point
    // comes ahead of them.
    char reversed[radiusFieldSize + 1];
    int n = 0;
    for (int i = 0; i < exponent; ++i) reversed[n++] = '0';
    const int fraction = exponent < 0 ? -exponent : 0;
    int written = 0;
    do {
        reversed[n++] = static_cast<char>('0' + digits % 10);
        digits /= 10;
        if (++written == fraction) reversed[n++] = '.';
    } while (digits != 0 || written < fraction);
    if (written == fraction) reversed[n++] = '0';  // "0." before a fraction of fraction digits
    for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

double read_back_short_decimal(const char* text, int size)
{
    return read_number(text, text + size);
}
