// decimal/number.cpp: the number rule's scanner, then the value, correctly
// rounded (to nearest, ties to even) on every platform. Short numbers come
// exactly from their digits with one double operation; all others from
// fast_float's decimal-to-binary step, fed with the mantissa and exponent
// scanned here, and for the rare number that step cannot decide, from its
// exact comparison of all the digits kept. No locale can change it, and no C
// runtime's conversion is trusted for the result.
//
// Those steps (compute_float, compute_error, digit_comp) are fast_float's
// internals, not its public from_chars: CMakeLists.txt pins the version they
// are taken from, Debian's libfast-float-dev 3.9.0.
#include "decimal/number.h"

#include <cfloat>
#include <cstring>
#include <limits>

#include <fast_float/fast_float.h>

#include "math/bits.h"

namespace {

bool is_digit(char c)
{
    return static_cast<unsigned char>(c - '0') <= 9;
}

// Exponents written this large already put any double out of range; more
// digits must not overflow the counter. Together with the digits' own
// exponent, one per digit of the text, it stays far from the limits of
// std::int64_t.
constexpr std::int64_t writtenCap = 100000000000000000LL;

// The powers of ten that a double holds exactly.
constexpr int exactPowers = 22;
constexpr double powersOfTen[exactPowers + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t exactMantissa = DecimalNumber::exactMantissa;
static_assert(exactMantissa == std::uint64_t{1} << DBL_MANT_DIG, "the integers a double holds exactly");

// The largest and least decimal orders that leave a double other than
// infinity or 0: 10^309 is beyond the largest double and the halfway point
// above it; 10^-324 is below half the least subnormal, 2^-1075.
constexpr std::int64_t largestOrder = 308;
constexpr std::int64_t leastOrder = -324;

using Binary = fast_float::binary_format<double>;

double from_adjusted(const fast_float::adjusted_mantissa& am)
{
    return from_bits(am.mantissa | (static_cast<std::uint64_t>(am.power2) << (DBL_MANT_DIG - 1)));
}

}  // namespace

void DecimalNumber::clear()
{
    mantissa_ = 0;
    exponent_ = 0;
    written_ = 0;
    taken_ = 0;
    kept_ = 0;
    digit_ = false;
    negative_ = false;
    writtenNegative_ = false;
    truncated_ = false;
    sticky_ = false;
}

inline __attribute__((always_inline)) double DecimalNumber::magnitude() const
{
    const std::int64_t q = exponent_ + (writtenNegative_ ? -written_ : written_);
    // A mantissa up to 2^53 and a power of ten up to 10^22 are both exact
    // doubles, so one multiplication or division, rounded once to nearest,
    // gives the correctly rounded value (0 for a mantissa of 0), far inside
    // the range of double. Where the compiler evaluates in a wider type that
    // single rounding is not assured, and the steps below do all of the
    // work. The integer goes through a signed type: the conversion of an
    // unsigned one adds a correction, done in the x87 unit on 32-bit x86.
#if FLT_EVAL_METHOD == 0
    if (!truncated_ && mantissa_ <= exactMantissa && q >= -exactPowers && q <= exactPowers) {
        const double m = static_cast<double>(static_cast<std::int64_t>(mantissa_));
        return q < 0 ? m / powersOfTen[-q] : m * powersOfTen[q];
    }
#endif
    return rounded_magnitude(q);
}

__attribute__((noinline)) double DecimalNumber::rounded_magnitude(std::int64_t q) const
{
    if (mantissa_ == 0) return 0.0;
    const std::int64_t order = q + taken_ - 1;  // the number lies in [10^order, 10^(order+1))
    if (order > largestOrder) return std::numeric_limits<double>::infinity();
    if (order < leastOrder) return 0.0;

    // The number lies in [m 10^q, (m + 1) 10^q), the upper end open when a
    // digit after the mantissa's is not 0: when both ends round to the same
    // double, so does the number. The step marks a result it cannot vouch
    // for with a negative power of two.
    fast_float::adjusted_mantissa am = fast_float::compute_float<Binary>(q, mantissa_);
    if (am.power2 >= 0 && (!truncated_ || am == fast_float::compute_float<Binary>(q, mantissa_ + 1)))
        return from_adjusted(am);
    return compared_magnitude(q);
}

__attribute__((noinline)) double DecimalNumber::compared_magnitude(std::int64_t q) const
{
    // Every digit kept, compared exactly: the mantissa's digits, the kept
    // ones and the sticky digit as one integer, with the decimal order the
    // comparison places it at taken from the mantissa and q.
    char text[significantDigits + 1];
    int n = taken_;
    for (std::uint64_t rest = mantissa_; n > 0; rest /= 10) text[--n] = static_cast<char>('0' + rest % 10);
    n = taken_;
    std::memcpy(text + n, digits_, static_cast<std::size_t>(kept_));
    n += kept_;
    if (sticky_) text[n++] = '1';
    fast_float::parsed_number_string digits;
    digits.exponent = q;
    digits.mantissa = mantissa_;
    digits.valid = true;
    digits.too_many_digits = truncated_;
    digits.integer = fast_float::byte_span(text, static_cast<std::size_t>(n));
    const fast_float::adjusted_mantissa am =
        fast_float::digit_comp<double>(digits, fast_float::compute_error<Binary>(q, mantissa_));
    return from_adjusted(am);
}

double DecimalNumber::scaled_value() const
{
    const double m = magnitude();
    return negative_ ? -m : m;
}

namespace {

// Eight characters at p as one integer, the first in its lowest byte (every
// platform of the tool stores integers little-endian).
std::uint64_t eight_characters(const char* p)
{
    std::uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

constexpr std::uint64_t eightZeros = 0x3030303030303030ULL;  // "00000000"
constexpr std::uint64_t highNibbles = 0xF0F0F0F0F0F0F0F0ULL;

// All eight bytes between '0' and '9': each is 0x3n, and adding 6 leaves it
// 0x3n (0x3A to 0x3F would carry into 0x4n; no byte carries into the next).
bool eight_digits(std::uint64_t v)
{
    return (v & highNibbles) == eightZeros && ((v + 0x0606060606060606ULL) & highNibbles) == eightZeros;
}

// A flag in each byte of v that is not a digit, at least in the first such
// byte and in none before it: the test of eight_digits byte by byte. Adding 6
// carries into the next byte only from a byte that is no digit.
std::uint64_t non_digits(std::uint64_t v)
{
    return ((v & highNibbles) ^ eightZeros) | (((v + 0x0606060606060606ULL) & highNibbles) ^ eightZeros);
}

// The first count characters of v (1 to 7, all digits) as eight digits with
// leading zeros: moved to the last places, zeros before them.
std::uint64_t leading_digits(std::uint64_t v, int count)
{
    return (v << (8 * (8 - count))) | (eightZeros >> (8 * count));
}

constexpr std::uint64_t smallPowers[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// The value of eight digits, the first the most significant: neighbouring
// digits combined into pairs, pairs into fours, fours into the eight, each
// step within its lane of the word.
std::uint32_t eight_digit_value(std::uint64_t v)
{
    v -= eightZeros;
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFULL;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFULL;
    return static_cast<std::uint32_t>(v * 10000 + (v >> 32));
}

// The same for four characters.
std::uint32_t four_characters(const char* p)
{
    std::uint32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool four_digits(std::uint32_t v)
{
    return (v & 0xF0F0F0F0u) == 0x30303030u && ((v + 0x06060606u) & 0xF0F0F0F0u) == 0x30303030u;
}

std::uint32_t four_digit_value(std::uint32_t v)
{
    v -= 0x30303030u;
    v = (v * 10 + (v >> 8)) & 0x00FF00FFu;
    return (v * 100 + (v >> 16)) & 0xFFFFu;
}

// The end of the run of digits that starts at p.
const char* digits_end(const char* p, const char* end)
{
    while (end - p >= 8 && eight_digits(eight_characters(p))) p += 8;
    while (p < end && is_digit(*p)) ++p;
    return p;
}

// Whether a digit of [p, q), all digits, is not 0.
bool any_nonzero(const char* p, const char* q)
{
    for (; q - p >= 8; p += 8)
        if (eight_characters(p) != eightZeros) return true;
    for (; p < q; ++p)
        if (*p != '0') return true;
    return false;
}

// Takes the digits at p into the mantissa while it has room; returns where
// it stopped. With `eights`, eight at a time first where it can, then four: worth it
// after the point, where long runs of digits are common, not before it,
// where a drawing's coordinates have a few.
template <bool eights>
inline __attribute__((always_inline)) const char* mantissa_digits(const char* p, const char* end, std::uint64_t& m,
                                                                  int& taken)
{
    while (eights && end - p >= 8) {
        const std::uint64_t v = eight_characters(p);
        const std::uint64_t flags = non_digits(v);
        if (flags == 0) {
            if (taken > DecimalNumber::mantissaDigits - 8) break;
            m = m * 100000000 + eight_digit_value(v);
            p += 8;
            taken += 8;
            continue;
        }
        // The run ends within these eight: its digits at once, when the
        // mantissa has room for them all.
        const int count = __builtin_ctzll(flags) / 8;
        if (taken + count > DecimalNumber::mantissaDigits) break;
        if (count > 0) {
            m = m * smallPowers[count] + eight_digit_value(leading_digits(v, count));
            taken += count;
        }
        return p + count;
    }
    if (eights && taken <= DecimalNumber::mantissaDigits - 4 && end - p >= 4) {
        const std::uint32_t v = four_characters(p);
        if (four_digits(v)) {
            m = m * 10000 + four_digit_value(v);
            p += 4;
            taken += 4;
        }
    }
    for (; p < end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p - '0');
        if (digit > 9 || taken == DecimalNumber::mantissaDigits) break;
        m = m * 10 + digit;
        ++taken;
    }
    return p;
}

}  // namespace

const char* DecimalNumber::read_plain_fraction(const char* p, const char* const end, bool negative,
                                               std::uint64_t m, int taken, bool digit)
{
    const char* const fraction = p;
    if (taken == 0)
        while (p < end && *p == '0') ++p;
    p = mantissa_digits<true>(p, end, m, taken);
    digit = digit || p != fraction;
    if (!digit || p == end || is_digit(*p) || *p == 'e' || *p == 'E') return nullptr;
    plain(negative, m, fraction - p, taken);  // each digit after the point lowers the exponent, a leading zero too
    return p;
}

// Digits after the mantissa's: kept up to the 800th significant digit, then
// only whether any is not 0.
const char* NumberScanner::kept_digits(const char* p, const char* end)
{
    DecimalNumber& n = *number_;
    const char* const q = digits_end(p, end);
    const std::ptrdiff_t run = q - p;
    if (run == 0) return q;
    n.truncated_ = n.truncated_ || any_nonzero(p, q);
    const std::ptrdiff_t room = DecimalNumber::significantDigits - DecimalNumber::mantissaDigits - n.kept_;
    const std::ptrdiff_t copied = run < room ? run : room;
    std::memcpy(n.digits_ + n.kept_, p, static_cast<std::size_t>(copied));
    n.kept_ += static_cast<int>(copied);
    if (copied < run) n.sticky_ = n.sticky_ || any_nonzero(p + copied, q);
    return q;
}

// One state per place in the grammar; the mantissa, its digit count and the
// exponent are worked on in locals and stored when a piece ends or the
// number does. Leading zeros are not significant: they leave the mantissa at
// 0 and are not counted, though after the point each lowers the exponent, as
// does each digit of the mantissa there. Digits after the mantissa's raise
// the exponent before the point and leave it after.
const char* NumberScanner::scan_from_state(const char* p, const char* const end)
{
    DecimalNumber& n = *number_;
    std::uint64_t m = n.mantissa_;
    int taken = n.taken_;
    std::int64_t exponent = n.exponent_;
    const char* first = nullptr;

    switch (state_) {
    case Start: goto start;
    case Sign: goto sign;
    case Integer: goto integer;
    case LeadingPoint: goto leadingPoint;
    case Fraction: goto fraction;
    case ExponentMark: goto exponentMark;
    case ExponentSign: goto exponentSign;
    case Exponent: goto exponentDigits;
    }

start:
    if (p < end && is_digit(*p)) goto firstDigit;  // the common case first
    while (p < end && (*p == '\t' || *p == '\v' || *p == '\f')) ++p;
    if (p == end) goto done;
    if (*p == '+' || *p == '-') {
        n.negative_ = *p++ == '-';
        state_ = Sign;
    }
sign:
    if (p == end) goto done;
    if (*p == '.') {
        ++p;
        state_ = LeadingPoint;
        goto leadingPoint;
    }
    if (!is_digit(*p)) goto done;
firstDigit:
    n.digit_ = true;
    state_ = Integer;
integer:
    if (taken == 0)
        while (p < end && *p == '0') ++p;
    p = mantissa_digits<false>(p, end, m, taken);
    if (taken == DecimalNumber::mantissaDigits) {
        first = p;
        p = kept_digits(p, end);
        exponent += p - first;
    }
    if (p == end) goto done;
    if (*p == '.') {
        ++p;
        state_ = Fraction;
        goto fraction;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        state_ = ExponentMark;
        goto exponentMark;
    }
    goto done;
leadingPoint:
    if (p == end || !is_digit(*p)) goto done;
    n.digit_ = true;
    state_ = Fraction;
fraction:
    first = p;
    if (taken == 0)
        while (p < end && *p == '0') ++p;
    p = mantissa_digits<true>(p, end, m, taken);
    exponent -= p - first;
    if (taken == DecimalNumber::mantissaDigits) p = kept_digits(p, end);
    if (p == end) goto done;
    if (*p == 'e' || *p == 'E') {
        ++p;
        state_ = ExponentMark;
        goto exponentMark;
    }
    goto done;
exponentMark:
    if (p == end) goto done;
    if (*p == '+' || *p == '-') {
        n.writtenNegative_ = *p++ == '-';
        state_ = ExponentSign;
    }
exponentSign:
    if (p == end || !is_digit(*p)) goto done;
    state_ = Exponent;
exponentDigits:
    for (; p < end && is_digit(*p); ++p)
        if (n.written_ < writtenCap) n.written_ = n.written_ * 10 + (*p - '0');

done:
    n.mantissa_ = m;
    n.taken_ = taken;
    n.exponent_ = exponent;
    return p;
}

double read_number(const char* begin, const char* end, const char** stop)
{
    const char* p = begin;
    while (p < end && is_c_space(*p)) ++p;
    DecimalNumber number;
    NumberScanner scanner;
    scanner.start(number);
    p = scanner.scan(p, end);
    *stop = scanner.found() ? p - scanner.unused() : begin;
    return number.value();
}

bool is_entire_number(const char* begin, const char* end)
{
    const char* p = begin;
    while (p < end && is_c_space(*p)) ++p;
    DecimalNumber number;
    NumberScanner scanner;
    scanner.start(number);
    return scanner.scan(p, end) == end && scanner.complete();
}
