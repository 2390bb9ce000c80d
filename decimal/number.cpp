// decimal/number.cpp: a scanner for the decimal grammar, then the value,
// correctly rounded (to nearest, ties to even) on every platform: short
// numbers exactly from their digits with one double operation, all others
// by deciding exactly, in integer arithmetic, between an estimate and its
// neighbours. No locale can change it, and no C runtime's conversion is
// trusted for the result.
#include "decimal/number.h"

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#include "math/bits.h"

namespace {

bool is_digit(char c)
{
    return static_cast<unsigned char>(c - '0') <= 9;
}

// Exponent values this large already put any double out of range; adding
// more digits must not overflow the counter.
constexpr long exponentCap = 100000000L;

// Digits are added to the mantissa while it is below 10^18, so that it
// keeps at least 18 significant digits and never overflows.
constexpr std::uint64_t mantissaLimit = 1000000000000000000ULL;

// Where a number lies at the start of [begin, end): its digits (after white
// space and sign, as from_chars takes them) and its end; with Digits, also
// its value as mantissa x 10^scale.
struct NumberSpan {
    const char* digits;  // nullptr when there is no number
    const char* stop;
    bool negative;
    std::uint64_t mantissa;  // the leading significant digits
    long scale;
    bool exact;  // no non-zero digit was left out of mantissa
};

template <bool Digits>
NumberSpan scan_number(const char* begin, const char* end)
{
    const char* p = begin;
    while (p < end && is_c_space(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* const digits = p;
    std::uint64_t mantissa = 0;
    long scale = 0;
    bool exact = true;

    for (; p < end && is_digit(*p); ++p) {
        if (!Digits) continue;
        if (mantissa < mantissaLimit) {
            mantissa = mantissa * 10 + static_cast<unsigned char>(*p - '0');
        } else {
            ++scale;
            exact = exact && *p == '0';
        }
    }
    bool anyDigit = p != digits;
    if (p < end && *p == '.') {
        const char* fraction = ++p;
        for (; p < end && is_digit(*p); ++p) {
            if (!Digits) continue;
            if (mantissa < mantissaLimit) {
                mantissa = mantissa * 10 + static_cast<unsigned char>(*p - '0');
                --scale;
            } else {
                exact = exact && *p == '0';
            }
        }
        anyDigit = anyDigit || p != fraction;
    }
    if (!anyDigit) return {nullptr, begin, negative, 0, 0, true};

    // An exponent counts only with at least one digit: "1e" and "1e+" read as 1.
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (q < end && (*q == '+' || *q == '-')) negativeExponent = *q++ == '-';
        if (q < end && is_digit(*q)) {
            long exponent = 0;
            for (; q < end && is_digit(*q); ++q)
                if (Digits && exponent < exponentCap) exponent = exponent * 10 + (*q - '0');
            scale += negativeExponent ? -exponent : exponent;
            p = q;
        }
    }
    return {digits, p, negative, mantissa, scale, exact};
}

// The powers of ten that a double holds exactly.
constexpr int exactPowers = 22;
constexpr double powersOfTen[exactPowers + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t exactMantissa = std::uint64_t{1} << DBL_MANT_DIG;

// A mantissa below 2^53 and a power of ten up to 10^22 are both exact
// doubles, so one multiplication or division, rounded once to nearest, gives
// the correctly rounded value of the decimal number. Where the compiler
// evaluates in a wider type that single rounding is not assured, and the
// exact decision below does all of the work.
bool exact_value(const NumberSpan& span, double& value)
{
    if (!span.exact) return false;
    if (span.mantissa == 0) {
        value = 0.0;
        return true;
    }
#if FLT_EVAL_METHOD == 0
    if (span.mantissa <= exactMantissa && span.scale >= -exactPowers && span.scale <= exactPowers) {
        const double m = static_cast<double>(span.mantissa);
        value = span.scale < 0 ? m / powersOfTen[-span.scale] : m * powersOfTen[span.scale];
        return true;
    }
#endif
    return false;
}

// Plain digits, no more than a double holds exactly, are the most common
// number of a drawing (and the scales, mostly 1): their value is the integer
// itself, as the full reading below would also give. False for anything
// else, which the full reading then takes from the start.
bool read_plain_integer(const char* begin, const char* end, const char** stop, double& value)
{
    constexpr std::ptrdiff_t maxDigits = 15;  // below 10^15 < 2^53: exact
    std::uint64_t n = 0;
    const char* p = begin;
    for (; p < end && is_digit(*p); ++p) {
        if (p - begin == maxDigits) return false;
        n = n * 10 + static_cast<unsigned char>(*p - '0');
    }
    if (p == begin || (p < end && (*p == '.' || *p == 'e' || *p == 'E'))) return false;
    *stop = p;
    // Through a signed integer: the conversion of an unsigned one adds a
    // correction, done in the x87 unit on 32-bit x86.
    value = static_cast<double>(static_cast<std::int64_t>(n));
    return true;
}

// A non-negative integer of up to bigLimbs 32-bit limbs, least significant
// first, with just the operations the rounding decision below needs.
//
// The largest operand: the decimal side is at most 801 digits (2661 bits)
// shifted by at most 1074 bits, or D x 5^q < 10^309 shifted by at most 1383;
// the binary side is (2m + 1) < 2^54 times 5^k with k <= 1124 (2610 bits),
// shifted by at most 970 + 1124 bits. That is below 4760 bits whatever
// double the candidate is, so 150 limbs always suffice.
constexpr int bigLimbs = 150;

class BigInteger {
public:
    explicit BigInteger(std::uint64_t v)
    {
        limbs_[0] = static_cast<std::uint32_t>(v);
        limbs_[1] = static_cast<std::uint32_t>(v >> 32);
        size_ = limbs_[1] != 0 ? 2 : limbs_[0] != 0 ? 1 : 0;
    }

    // *this = *this x factor + addend.
    void multiply_add(std::uint32_t factor, std::uint32_t addend)
    {
        std::uint64_t carry = addend;
        for (int i = 0; i < size_; ++i) {
            const std::uint64_t t = std::uint64_t{limbs_[i]} * factor + carry;
            limbs_[i] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) limbs_[size_++] = static_cast<std::uint32_t>(carry);
    }

    void multiply_by_power_of_5(int k)
    {
        constexpr std::uint32_t pow5_13 = 1220703125;  // the largest power of 5 below 2^32
        for (; k >= 13; k -= 13) multiply_add(pow5_13, 0);
        std::uint32_t rest = 1;
        for (; k > 0; --k) rest *= 5;
        if (rest != 1) multiply_add(rest, 0);
    }

    void shift_left(int bits)
    {
        const int words = bits / 32;
        const int rest = bits % 32;
        if (rest != 0) {
            std::uint32_t carry = 0;
            for (int i = 0; i < size_; ++i) {
                const std::uint32_t v = limbs_[i];
                limbs_[i] = (v << rest) | carry;
                carry = v >> (32 - rest);
            }
            if (carry != 0) limbs_[size_++] = carry;
        }
        if (words != 0 && size_ != 0) {
            for (int i = size_ - 1; i >= 0; --i) limbs_[i + words] = limbs_[i];
            for (int i = 0; i < words; ++i) limbs_[i] = 0;
            size_ += words;
        }
    }

    // -1, 0 or 1 as a is below, equal to or above b.
    friend int compare(const BigInteger& a, const BigInteger& b)
    {
        if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
        for (int i = a.size_ - 1; i >= 0; --i)
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }

private:
    std::uint32_t limbs_[bigLimbs];
    int size_;
};

// A decimal number D x 10^q as the exact fraction x 2^twos / 5^fives: for
// q >= 0, x = D 5^q and no fives; for q < 0, x = D and fives = -q.
struct ExactDecimal {
    BigInteger x;
    int twos;
    int fives;
};

// -1, 0 or 1 as the decimal number is below, equal to or above m 2^f; both
// sides multiplied by 5^fives and by the power of two that leaves integers.
int compare_with(const ExactDecimal& v, std::uint64_t m, int f)
{
    BigInteger y(m);
    y.multiply_by_power_of_5(v.fives);
    const int shift = f - v.twos;
    if (shift >= 0) {
        y.shift_left(shift);
        return compare(v.x, y);
    }
    BigInteger x = v.x;
    x.shift_left(-shift);
    return compare(x, y);
}

// Every halfway point between two adjacent doubles, (2m + 1) 2^(e-1), has at
// most 768 significant decimal digits (5^1075 times a number below 2^54 at
// the bottom of the normal range). Digits beyond the first 800 therefore
// only tell whether the number lies exactly on such a point or just above
// it: all of them together stand as one digit 1 after the 800th when any is
// non-zero.
constexpr int significantDigits = 800;
// Exponents and leading-zero counts are summed exactly up to this size,
// far beyond any text that fits in memory.
constexpr std::int64_t orderCap = 1000000000000000LL;

constexpr std::uint32_t chunkPowers[10] = {1,      10,      100,      1000,      10000,
                                           100000, 1000000, 10000000, 100000000, 1000000000};

// The correctly rounded magnitude of the number whose digits (after the
// sign) are [digits, stop), as the scanner delimited them. Infinity beyond
// the largest double's rounding range, subnormals and 0 below the smallest
// normal, as IEEE rounding to nearest gives them. The search starts at
// *given, or without it at from_chars' value.
double correctly_rounded(const char* digits, const char* stop, const double* given)
{
    BigInteger d(0);
    std::uint32_t chunk = 0;
    int chunkDigits = 0;
    int taken = 0;
    bool sticky = false;
    std::int64_t order = 0;  // the number lies in [10^(order-1), 10^order)
    bool fraction = false;
    const char* p = digits;
    for (; p < stop; ++p) {
        if (*p == '.') {
            fraction = true;
            continue;
        }
        if (!is_digit(*p)) break;
        const std::uint32_t digit = static_cast<unsigned char>(*p - '0');
        if (taken == 0 && digit == 0) {  // a leading zero
            if (fraction && order > -orderCap) --order;
            continue;
        }
        if (!fraction && order < orderCap) ++order;
        if (taken == significantDigits) {
            sticky = sticky || digit != 0;
            continue;
        }
        chunk = chunk * 10 + digit;
        ++taken;
        if (++chunkDigits == 9) {
            d.multiply_add(chunkPowers[9], chunk);
            chunk = 0;
            chunkDigits = 0;
        }
    }
    if (taken == 0) return 0.0;
    if (sticky) {
        chunk = chunk * 10 + 1;
        ++taken;
        ++chunkDigits;
    }
    if (chunkDigits != 0) d.multiply_add(chunkPowers[chunkDigits], chunk);

    std::int64_t exponent = 0;
    if (p < stop) {  // the scanner let only a complete exponent through
        ++p;
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        for (; p < stop; ++p)
            if (exponent < orderCap) exponent = exponent * 10 + (*p - '0');
        if (negative) exponent = -exponent;
    }
    const std::int64_t power = order + exponent;
    // 10^309 is beyond the largest double and the halfway point above it;
    // 10^-324 is below half the least subnormal, 2^-1075.
    if (power > 309) return std::numeric_limits<double>::infinity();
    if (power < -323) return 0.0;
    const int q = static_cast<int>(power) - taken;  // the number is d 10^q, q in [-1124, 308]
    ExactDecimal v = {d, q, q < 0 ? -q : 0};
    if (q > 0) v.x.multiply_by_power_of_5(q);

    // The estimate: any double will do, a close one saves steps. from_chars
    // is close on every platform and correctly rounded on most.
    double estimate = -1.0;
    if (given) {
        estimate = *given;
    } else if (std::from_chars(digits, stop, estimate, std::chars_format::general).ec != std::errc()) {
        estimate = -1.0;
    }
    if (!(estimate >= 0.0 && estimate <= DBL_MAX)) estimate = power > 0 ? DBL_MAX : 0.0;

    // Step to the neighbour while the number lies beyond the halfway point
    // on that side, or on it with an odd significand here: then the
    // neighbour is the nearest double, or the even one of a tie.
    constexpr std::uint64_t fractionMask = (std::uint64_t{1} << 52) - 1;
    const std::uint64_t infinityBits = bits_of(std::numeric_limits<double>::infinity());
    std::uint64_t bits = bits_of(estimate);
    while (bits != infinityBits) {
        const int biased = static_cast<int>(bits >> 52);
        const std::uint64_t m = biased == 0 ? bits : (bits & fractionMask) | (fractionMask + 1);
        const int e = biased == 0 ? -1074 : biased - 1075;  // the double is m 2^e
        const bool odd = (m & 1) != 0;
        const int above = compare_with(v, 2 * m + 1, e - 1);
        if (above > 0 || (above == 0 && odd)) {
            ++bits;
            continue;
        }
        if (bits == 0) break;
        // Below a power of two the spacing is half as wide (but for 2^-1022,
        // whose neighbour below is the largest subnormal).
        const bool narrower = m == fractionMask + 1 && biased > 1;
        const int below = narrower ? compare_with(v, 4 * m - 1, e - 2) : compare_with(v, 2 * m - 1, e - 1);
        if (below < 0 || (below == 0 && odd)) {
            --bits;
            continue;
        }
        break;
    }
    return from_bits(bits);
}

// The whole grammar. Kept out of line, so that a plain integer does not pay
// for setting up its work.
__attribute__((noinline)) double read_decimal(const char* begin, const char* end, const char** stop)
{
    const NumberSpan span = scan_number<true>(begin, end);
    *stop = span.stop;
    if (!span.digits) return 0.0;
    double value = 0.0;
    if (!exact_value(span, value)) value = correctly_rounded(span.digits, span.stop, nullptr);
    return span.negative ? -value : value;
}

}  // namespace

double read_number(const char* begin, const char* end, const char** stop)
{
    double plain = 0.0;
    if (read_plain_integer(begin, end, stop, plain)) return plain;
    return read_decimal(begin, end, stop);
}

double nearest_double(const char* digits, const char* stop, double estimate)
{
    return correctly_rounded(digits, stop, &estimate);
}

// Only scans: a line record beyond the second needs no value. Plain digits,
// the usual first token of a line record, are accepted at once.
bool is_entire_number(const char* begin, const char* end)
{
    const char* p = begin;
    while (p < end && is_digit(*p)) ++p;
    if (p == end) return p != begin;
    const NumberSpan span = scan_number<false>(begin, end);
    return span.digits && span.stop == end;
}
