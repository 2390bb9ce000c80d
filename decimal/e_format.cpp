// decimal/e_format.cpp: "%e" from the exact binary value. A double is m x 2^k
// with m below 2^53. For the magnitudes that drawings use (about 1e-16 to
// 1e28), scaling by the power of ten that leaves seven digits before the
// point is one correctly rounded multiplication or division (10^p is exact
// for p <= 22), so the integer nearest the scaled value is certain unless
// its fraction lies within the rounding error of one half; those values,
// exact ties among them, are settled by comparing the exact value with the
// midpoint in integer arithmetic. Other values (subnormal, tiny, huge) are
// settled in integer arithmetic throughout.
//
// format_e takes the scaled value's path inline for the magnitudes from
// 2^-49 to 2^91 (about 1.8e-15 to 2.5e27), the power of ten of each binade
// from a table, and writes the field with the exponent's four characters
// from another; every other value, and a scaled value whose fraction lies
// that near one half, goes the general way (decimal_of), which settles it
// exactly.
#include "decimal/e_format.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "decimal/exact_powers.h"
#include "math/bits.h"

namespace {

static_assert(recordPrecision == 6, "write_field writes six digits after the point");
constexpr std::uint32_t lowest7 = 1000000;   // 10^6: seven digits
constexpr std::uint32_t beyond7 = 10000000;  // 10^7: more than seven

// ---------------------------------------------------------------------------
// Unsigned integers of up to 1,280 bits, enough for m 2^k and n 10^t with
// every double m 2^k and every power of ten t the fields need.

struct Big {
    static constexpr int capacity = 40;
    std::uint32_t w[capacity];  // least significant first
    int n;
};

Big big_of(std::uint64_t v)
{
    Big b;
    b.w[0] = static_cast<std::uint32_t>(v);
    b.w[1] = static_cast<std::uint32_t>(v >> 32);
    b.n = b.w[1] ? 2 : b.w[0] ? 1 : 0;
    return b;
}

void multiply(Big& b, std::uint32_t f)
{
    std::uint64_t carry = 0;
    for (int i = 0; i < b.n; ++i) {
        const std::uint64_t t = static_cast<std::uint64_t>(b.w[i]) * f + carry;
        b.w[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    if (carry) b.w[b.n++] = static_cast<std::uint32_t>(carry);
}

void multiply_pow5(Big& b, int e)
{
    for (; e >= 13; e -= 13) multiply(b, 1220703125u);  // 5^13
    std::uint32_t f = 1;
    for (; e > 0; --e) f *= 5;
    multiply(b, f);
}

void shift_left(Big& b, int bits)
{
    if (b.n == 0) return;
    const int words = bits / 32;
    const int rest = bits % 32;
    if (rest) {
        std::uint32_t carry = 0;
        for (int i = 0; i < b.n; ++i) {
            const std::uint32_t t = b.w[i];
            b.w[i] = (t << rest) | carry;
            carry = t >> (32 - rest);
        }
        if (carry) b.w[b.n++] = carry;
    }
    if (words) {
        for (int i = b.n - 1; i >= 0; --i) b.w[i + words] = b.w[i];
        for (int i = 0; i < words; ++i) b.w[i] = 0;
        b.n += words;
    }
}

int compare(const Big& a, const Big& b)
{
    if (a.n != b.n) return a.n < b.n ? -1 : 1;
    for (int i = a.n - 1; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

// The sign of m 2^k - n 10^t, exactly.
int compare_exact(std::uint64_t m, int k, std::uint64_t n, int t)
{
    Big a = big_of(m);
    Big b = big_of(n);
    // n 10^t = n 5^t 2^t; a negative power of five moves to the other side.
    int twoA = k;
    int twoB = t;
    if (t >= 0) {
        multiply_pow5(b, t);
    } else {
        multiply_pow5(a, -t);
    }
    const int least = twoA < twoB ? twoA : twoB;
    shift_left(a, twoA - least);
    shift_left(b, twoB - least);
    return compare(a, b);
}

// ---------------------------------------------------------------------------
// The field.

constexpr char digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Seven digits q (10^6 <= q < 10^7, or 0) with the point after the first,
// then the exponent with its sign and two or three digits.
char* write_field(char* out, bool negative, std::uint32_t q, int exponent)
{
    *out = '-';
    out += negative;
    const std::uint32_t lead = q / 1000000;
    const std::uint32_t fraction = q - lead * 1000000;  // six digits: two, then four
    const std::uint32_t high = fraction / 10000;
    const std::uint32_t low = fraction - high * 10000;
    const std::uint32_t middle = low / 100;
    out[0] = static_cast<char>('0' + lead);
    out[1] = '.';
    std::memcpy(out + 2, digitPairs + 2 * high, 2);
    std::memcpy(out + 4, digitPairs + 2 * middle, 2);
    std::memcpy(out + 6, digitPairs + 2 * (low - middle * 100), 2);
    out[8] = 'e';
    out[9] = exponent < 0 ? '-' : '+';
    unsigned e = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    out += 10;
    if (e >= 100) {
        *out++ = static_cast<char>('0' + e / 100);
        e %= 100;
    }
    std::memcpy(out, digitPairs + 2 * e, 2);
    return out + 2;
}

// The seven digits q (10^6 <= q < 10^7, or 0) with the point after the
// first: eight characters. q / 10^6 is taken as a number with 32 bits after
// the point, from which each multiplication by 100 moves the next two
// digits before it. q C / 2^16 with C = ceil(2^48 / 10^6) exceeds the exact
// q 2^32 / 10^6 by 0.29 q / 2^16, between 4 and 44 units of the last bit:
// at least one, so that no digit comes out one too small, and less than
// 2^32 / 10^6 (4294), which three multiplications by 100 would carry into
// the last digit.
void write_digits(char* out, std::uint32_t q)
{
    constexpr std::uint64_t tenToMinus6 = 281474977;  // ceil(2^48 / 10^6)
    const std::uint64_t f = static_cast<std::uint64_t>(q) * tenToMinus6 >> 16;
    const std::uint64_t f1 = (f & 0xFFFFFFFFu) * 100;
    const std::uint64_t f2 = (f1 & 0xFFFFFFFFu) * 100;
    const std::uint64_t f3 = (f2 & 0xFFFFFFFFu) * 100;
    out[0] = static_cast<char>('0' + (f >> 32));
    out[1] = '.';
    std::memcpy(out + 2, digitPairs + 2 * (f1 >> 32), 2);
    std::memcpy(out + 4, digitPairs + 2 * (f2 >> 32), 2);
    std::memcpy(out + 6, digitPairs + 2 * (f3 >> 32), 2);
}

// The decimal exponents of the scaled path: 10^p exact for |p| <= 22, so e
// from 6 - 22 to 6 + 22, and one more where the rounding carries.
constexpr int scaledLowest = recordPrecision - 22;
constexpr int scaledHighest = recordPrecision + 22 + 1;

// "e-16" to "e+29": the exponent's four characters of each such field.
struct ExponentTexts {
    char text[4 * (scaledHighest - scaledLowest + 1)];
};
constexpr ExponentTexts exponent_texts()
{
    ExponentTexts t = {};
    for (int e = scaledLowest; e <= scaledHighest; ++e) {
        char* p = t.text + 4 * (e - scaledLowest);
        const int a = e < 0 ? -e : e;
        p[0] = 'e';
        p[1] = e < 0 ? '-' : '+';
        p[2] = static_cast<char>('0' + a / 10);
        p[3] = static_cast<char>('0' + a % 10);
    }
    return t;
}
constexpr ExponentTexts exponentTexts = exponent_texts();

// For each binade [2^k, 2^(k+1)) that the scaled path takes, the power p
// of the scaling y = |v| 10^p that leaves seven digits before the point:
// 6 - floor(k log10 2), or one off, in [-21, 21], so that the one step that
// mends an estimate one off stays within the exact powers.
struct ScaledBinades {
    static constexpr int firstBiased = 1023 - 49;  // 2^-49, about 1.8e-15
    static constexpr unsigned count = 140;         // to 2^91, about 2.5e27
    signed char power[count];
};
constexpr ScaledBinades scaled_binades()
{
    ScaledBinades t = {};
    for (unsigned i = 0; i < ScaledBinades::count; ++i) {
        const int e2 = ScaledBinades::firstBiased + static_cast<int>(i) - 1023;
        t.power[i] = static_cast<signed char>(recordPrecision - (((e2 * 78913 + (1 << 30)) >> 18) - (1 << 12)));
    }
    return t;
}
constexpr bool within_one_step(const ScaledBinades& t)
{
    for (const signed char p : t.power)
        if (p < -21 || p > 21) return false;
    return true;
}
constexpr ScaledBinades scaledBinades = scaled_binades();
static_assert(within_one_step(scaledBinades), "a step from each power stays within the exact powers");

// A finite nonzero magnitude as m 2^k, m < 2^53.
struct Binary {
    std::uint64_t m;
    int k;
};

Binary binary_of(std::uint64_t bits)
{
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) return {fraction, -1074};
    return {fraction | (std::uint64_t{1} << 52), biased - 1075};
}

// The seven digits q and decimal exponent e of the field, |v| = q 10^(e-6)
// rounded to seven significant digits.
struct Decimal {
    std::uint32_t q;
    int e;
};

// The integer nearest m 2^k / 10^(e-6), ties to even, given its floor q.
std::uint32_t round_exactly(Binary v, std::uint32_t q, int e)
{
    const int s = compare_exact(v.m, v.k + 1, 2 * static_cast<std::uint64_t>(q) + 1, e - recordPrecision);
    return s > 0 || (s == 0 && (q & 1) != 0) ? q + 1 : q;
}

Decimal carried(Decimal d)
{
    if (d.q == beyond7) return {lowest7, d.e + 1};  // 9.9999995 and above become the next power of ten
    return d;
}

// Everything in integer arithmetic: the exponent by comparison with the
// powers of ten, the digits by bisection.
Decimal decimal_exactly(Binary v)
{
    int bitLength = 0;
    for (std::uint64_t w = v.m; w != 0; w >>= 1) ++bitLength;
    const int e2 = bitLength - 1 + v.k;  // 2^e2 <= value < 2^(e2 + 1)
    // floor(e2 log10 2), or one off (78913 / 2^18 is just below log10 2)
    int e = ((e2 * 78913 + (1 << 30)) >> 18) - (1 << 12);
    while (compare_exact(v.m, v.k, 1, e + 1) >= 0) ++e;
    while (compare_exact(v.m, v.k, 1, e) < 0) --e;
    std::uint32_t lo = lowest7;  // lo 10^(e-6) <= value < hi 10^(e-6)
    std::uint32_t hi = beyond7;
    while (hi - lo > 1) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (compare_exact(v.m, v.k, mid, e - recordPrecision) >= 0) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return carried({round_exactly(v, lo, e), e});
}

// The scaled value y = |v| 10^(6-e) in one correctly rounded operation: y is
// monotonic in the exact quotient X, so y >= 10^6 whenever X >= 10^6, and
// |X - y| <= 2^-30 below 2^24. y == 10^6 with X just below it, or 10^7 with
// X just below that, print as the rounding of X itself would.
Decimal decimal_of(double magnitude, std::uint64_t bits)
{
    const Binary v = binary_of(bits);
    const int biased = static_cast<int>(bits >> 52);
    if (biased == 0) return decimal_exactly(v);
    const int e2 = biased - 1023;
    int e = ((e2 * 78913 + (1 << 30)) >> 18) - (1 << 12);  // the exponent, or one off
    for (;;) {
        const int p = recordPrecision - e;
        if (p > 22 || p < -22) return decimal_exactly(v);
        const double y = p >= 0 ? magnitude * exactPowers[p] : magnitude / exactPowers[-p];
        if (y > 1e7) {
            ++e;
            continue;
        }
        if (y < 1e6) {
            --e;
            continue;
        }
        const double shifter = 0x1.8p52;
        const double r = (y + shifter) - shifter;  // the nearest integer, ties to even
        const double f = y - r;                    // exact, in [-1/2, 1/2]
        const std::uint32_t q = static_cast<std::uint32_t>(static_cast<std::int32_t>(r));  // below 2^24
        if (f < 0.5 - 0x1p-29 && f > -0.5 + 0x1p-29) return carried({q, e});
        // X may lie on either side of the midpoint next to y.
        const std::uint32_t below = f > 0 ? q : q - 1;
        return carried({round_exactly(v, below, e), e});
    }
}

}  // namespace

char* format_e_exactly(char* out, double value)
{
    const std::uint64_t bits = bits_of(value);
    const bool negative = (bits >> 63) != 0;
    const std::uint64_t magnitudeBits = bits & ~(std::uint64_t{1} << 63);
    if (magnitudeBits >= 0x7FF0000000000000ull) {
        const char* text = magnitudeBits == 0x7FF0000000000000ull ? "-inf" : "-nan";
        const char* from = negative ? text : text + 1;
        std::memcpy(out, from, 4);
        return out + (negative ? 4 : 3);
    }
    if (magnitudeBits == 0) return write_field(out, negative, 0, 0);
    const Decimal d = decimal_of(from_bits(magnitudeBits), magnitudeBits);
    return write_field(out, negative, d.q, d.e);
}

char* format_e(char* out, double value)
{
    const std::uint64_t bits = bits_of(value);
    const std::uint64_t magnitudeBits = bits & ~(std::uint64_t{1} << 63);
    const unsigned binade = static_cast<unsigned>(static_cast<int>(magnitudeBits >> 52) - ScaledBinades::firstBiased);
    // Beyond the binades of the table (0, subnormal, tiny, huge, inf, nan): the general way.
    if (binade >= ScaledBinades::count) return format_e_exactly(out, value);
    // A normal number: the scaled value y = |v| 10^(6-e) of decimal_of,
    // whose reasoning holds here step for step; what it would settle in
    // integer arithmetic is left to it.
    const double magnitude = from_bits(magnitudeBits);
    int p = scaledBinades.power[binade];  // 6 - e, e the exponent or one off
    for (;;) {
        const double y = p >= 0 ? magnitude * exactPowers[p] : magnitude / exactPowers[-p];
        // One step mends the estimate; the bound only keeps a second one,
        // which no value takes, within the table.
        if (y > 1e7) {
            if (--p < -22) return format_e_exactly(out, value);
            continue;
        }
        if (y < 1e6) {
            if (++p > 22) return format_e_exactly(out, value);
            continue;
        }
        const double shifter = 0x1.8p52;
        const double r = (y + shifter) - shifter;  // the nearest integer, ties to even
        const double f = y - r;                    // exact, in [-1/2, 1/2]
        if (!(std::fabs(f) < 0.5 - 0x1p-29)) return format_e_exactly(out, value);  // near a midpoint
        std::uint32_t q = static_cast<std::uint32_t>(static_cast<std::int32_t>(r));  // below 2^24
        int e = recordPrecision - p;
        if (q == beyond7) {
            q = lowest7;
            ++e;
        }
        *out = '-';
        out += bits >> 63;
        write_digits(out, q);
        std::memcpy(out + 8, exponentTexts.text + 4 * (e - scaledLowest), 4);
        return out + 12;
    }
}

namespace {

// The neighbours of a finite positive double (the one below 0 stays 0).
double next_up(double x) { return from_bits(bits_of(x) + 1); }
double next_down(double x) { return x > 0 ? from_bits(bits_of(x) - 1) : 0.0; }

// The sign of (a + b)/2 - q 10^t, a and b adjacent nonnegative doubles.
int midpoint_against(double a, double b, std::uint32_t q, int t)
{
    const Binary x = binary_of(bits_of(a));
    const Binary y = binary_of(bits_of(b));
    const int k = x.k < y.k ? x.k : y.k;
    const std::uint64_t sum = (a == 0.0 ? 0 : x.m << (x.k - k)) + (y.m << (y.k - k));
    return compare_exact(sum, k - 1, q, t);
}

}  // namespace

double printed_value(double value)
{
    const std::uint64_t bits = bits_of(value);
    const std::uint64_t magnitudeBits = bits & ~(std::uint64_t{1} << 63);
    if (magnitudeBits >= 0x7FF0000000000000ull || magnitudeBits == 0) return value;
    const Decimal d = decimal_of(from_bits(magnitudeBits), magnitudeBits);
    const int t = d.e - recordPrecision;
    const double q = static_cast<std::int32_t>(d.q);  // below 2^24: exact, and a signed conversion on every target
    double r;
    if (t >= 0 && t <= 22) {
        r = q * exactPowers[t];  // q and 10^t exact: one rounding
    } else if (t < 0 && t >= -22) {
        r = q / exactPowers[-t];
    } else {
        // An estimate within a few ulps, then the neighbour whose half-way
        // points enclose q 10^t exactly.
        r = q;
        for (int i = t; i > 0; i -= 22) r *= exactPowers[i < 22 ? i : 22];
        for (int i = -t; i > 0; i -= 22) r /= exactPowers[i < 22 ? i : 22];
        for (;;) {
            const double up = next_up(r);
            const int above = midpoint_against(r, up, d.q, t);
            if (above < 0 || (above == 0 && (bits_of(r) & 1) != 0)) {
                r = up;
                continue;
            }
            if (r == 0.0) break;
            const double down = next_down(r);
            const int below = midpoint_against(down, r, d.q, t);
            if (below > 0 || (below == 0 && (bits_of(r) & 1) != 0)) {
                r = down;
                continue;
            }
            break;
        }
    }
    return (bits >> 63) ? -r : r;
}
