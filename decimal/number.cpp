// decimal/number.cpp: the number rule, stated once in scan_number below,
// and the conversion to double, correctly rounded (to nearest, ties to even)
// on every platform: short numbers exactly from their digits, every other
// number by fast_float's public from_chars, handed only the part of the rule it
// reads the same way in every release (digits, an optional point and digits,
// an optional exponent): the sign, the white space and the refusal of "inf",
// "nan" and hexadecimal are the rule's own. Its value is taken whatever its
// error code says: releases differ there, and the value beyond the range of
// double is infinity, below it 0, as the rule wants. No locale can change
// it, and no C runtime's conversion is trusted for the result.
#include "decimal/number.h"

#include <cfloat>
#include <cstring>

#include <fast_float/fast_float.h>

namespace {

bool is_digit(char c)
{
    return static_cast<unsigned char>(c - '0') <= 9;
}

// Exponents written this large already put any double out of range; more
// digits must not overflow the counter.
constexpr std::int64_t writtenCap = 100000000000000000LL;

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

// The end of the run of digits that starts at p.
inline const char* digits_end(const char* p, const char* end)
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

// The number rule. Takes the characters of [p, end) that continue the number
// from `state` on, tells `out` what they hold (the sign, where the number's
// digits begin, each run of integer, fraction and exponent digits, the
// exponent's sign) and returns the first character that does not continue
// it; `state` is left where the reading stands, for a next piece to go on.
template <class Out>
inline __attribute__((always_inline)) const char* scan_number(NumberState& state, const char* p,
                                                              const char* const end, Out& out)
{
    const char* q = nullptr;
    switch (state) {
    case NumberState::Start: goto start;
    case NumberState::Sign: goto sign;
    case NumberState::Integer: goto integer;
    case NumberState::LeadingPoint: goto leadingPoint;
    case NumberState::Fraction: goto fraction;
    case NumberState::ExponentMark: goto exponentMark;
    case NumberState::ExponentSign: goto exponentSign;
    case NumberState::Exponent: goto exponent;
    }

start:
    if (p < end && is_digit(*p)) goto firstDigit;  // the common case first
    while (p < end && (*p == '\t' || *p == '\v' || *p == '\f')) ++p;
    if (p == end) return p;
    if (*p == '+' || *p == '-') {
        out.sign(*p++ == '-');
        state = NumberState::Sign;
    }
sign:
    if (p == end) return p;
    if (*p == '.') {
        ++p;
        state = NumberState::LeadingPoint;
        goto leadingPoint;
    }
    if (!is_digit(*p)) return p;
firstDigit:
    state = NumberState::Integer;
    if (out.begin(p)) return p;
integer:
    q = digits_end(p, end);
    out.integer_digits(p, q);
    p = q;
    if (p == end) return p;
    if (*p == '.') {
        ++p;
        state = NumberState::Fraction;
        goto fraction;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        state = NumberState::ExponentMark;
        goto exponentMark;
    }
    return p;
leadingPoint:
    if (p == end || !is_digit(*p)) return p;
    state = NumberState::Fraction;
    if (out.begin(p - 1)) return p - 1;  // from the point
fraction:
    q = digits_end(p, end);
    out.fraction_digits(p, q);
    p = q;
    if (p == end) return p;
    if (*p == 'e' || *p == 'E') {
        ++p;
        state = NumberState::ExponentMark;
        goto exponentMark;
    }
    return p;
exponentMark:
    if (p == end) return p;
    if (*p == '+' || *p == '-') {
        out.exponent_sign(*p++ == '-');
        state = NumberState::ExponentSign;
    }
exponentSign:
    if (p == end || !is_digit(*p)) return p;
    state = NumberState::Exponent;
exponent:
    q = digits_end(p, end);
    out.exponent_digits(p, q);
    return q;
}

bool complete(NumberState s)
{
    return s == NumberState::Integer || s == NumberState::Fraction || s == NumberState::Exponent;
}

// A number in one piece of text, read for where it ends: only its sign is
// noted.
struct Extent {
    bool negative = false;
    void sign(bool n) { negative = n; }
    bool begin(const char*) { return false; }
    void integer_digits(const char*, const char*) {}
    void fraction_digits(const char*, const char*) {}
    void exponent_sign(bool) {}
    void exponent_digits(const char*, const char*) {}
};

// A number in one piece of text, read for its value: the rule stops where
// its digits (or the point before them) begin, and the conversion reads the
// rest, which it reads as the rule does: digits, an optional point and
// digits, an optional exponent whose e, or e and sign, with no digit after
// them is no part of the number.
struct HandOver : Extent {
    const char* first = nullptr;
    bool begin(const char* p)
    {
        first = p;
        return true;
    }
};

// Integers of up to 15 digits, below 10^15 < 2^53, are doubles exactly: the
// integer itself, cheaper than the general conversion. It goes through a
// signed type: the conversion of an unsigned one adds a correction, done in
// the x87 unit on 32-bit x86.
constexpr std::ptrdiff_t exactDigits = 15;

double exact_integer(const char* p, const char* q)
{
    std::int64_t m = 0;
    for (; p < q; ++p) m = m * 10 + (*p - '0');
    return static_cast<double>(m);
}

// The magnitude of the number whose digits (or point) begin at first, and
// where it ends.
//
// On 32-bit x86 the conversion's code holds one x87 addition that never
// runs: its fast path for a rounding mode other than to nearest (the tool
// never leaves round-to-nearest) turns a mantissa of at most 2^53 into a
// double with fildll and, only when the integer's top bit is set, a
// correcting fadds; no mantissa there comes near 2^63. The fast path for
// round-to-nearest has the same bound in sight and loads the integer alone,
// exactly. No option of the conversion leaves that code out.
double magnitude(const char* first, const char* last, const char** stop)
{
    double v = 0.0;
    *stop = fast_float::from_chars(first, last, v).ptr;
    return v;
}

// The count of leading digits in the eight characters of v (8 when all are
// digits): adding 6 to a byte carries into the next only from one that is no
// digit, so the first byte flagged is the first that is none.
int leading_digit_count(std::uint64_t v)
{
    const std::uint64_t flags =
        ((v & highNibbles) ^ eightZeros) | (((v + 0x0606060606060606ULL) & highNibbles) ^ eightZeros);
    return flags == 0 ? 8 : __builtin_ctzll(flags) / 8;
}

// The value of count digits (1 to 7) at the start of v, the first the most
// significant: moved to the last places with zeros before them, then
// neighbouring digits combined into pairs, pairs into fours, fours into the
// eight, each step within its lane of the word.
std::uint32_t leading_digit_value(std::uint64_t v, int count)
{
    v = (v << (8 * (8 - count))) | (eightZeros >> (8 * count));
    v -= eightZeros;
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFULL;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFULL;
    return static_cast<std::uint32_t>(v * 10000 + (v >> 32));
}

// The run of digits at p, up to 8 of them: its length (8: 8 or more); near
// the end of the text also its value, which short_value gives otherwise,
// once the number is known to be short.
inline __attribute__((always_inline)) int short_run(const char* p, const char* last, std::uint32_t* value)
{
    if (last - p >= 8) return leading_digit_count(eight_characters(p));
    std::uint32_t m = 0;
    int n = 0;
    for (; p + n < last && is_digit(p[n]); ++n) m = m * 10 + static_cast<std::uint32_t>(p[n] - '0');
    *value = m;
    return n;
}

// The value of the n digits at p, n at most 7, given the value short_run
// found.
inline __attribute__((always_inline)) std::uint32_t short_value(const char* p, const char* last, int n,
                                                                std::uint32_t found)
{
    if (last - p < 8) return found;
    return n == 0 ? 0 : leading_digit_value(eight_characters(p), n);
}

// The powers of ten up to 10^7, as integers and as doubles (exact).
constexpr std::int64_t integerPowers[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
constexpr double powersOfTen[8] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};

// The number at `first`, the rule having taken its sign, up to last: its
// value and where it ends. Short numbers, the common ones of a drawing, are
// our own exact path, cheaper than the general conversion: an integer of up
// to 7 digits is the integer itself, and a decimal of up to 7 digits before
// the point and 7 after it is that integer, below 10^14 < 2^53, divided by
// 10^k <= 10^7: both are doubles, so the one division, rounded once to
// nearest, gives the correctly rounded value. Where the compiler evaluates
// in a wider type that single rounding is not assured, and the decimals go
// to the general conversion. The integers go through a signed type: the
// conversion of an unsigned one adds a correction, done in the x87 unit on
// 32-bit x86.
inline __attribute__((always_inline)) double handed_over(const HandOver& number, const char* last,
                                                         const char** stop)
{
    const char* const first = number.first;
    double m = 0.0;
    // One digit alone, the most common number of all.
    if (last - first >= 2 && !is_digit(first[1]) && is_digit(first[0]) && first[1] != '.' && first[1] != 'e' &&
        first[1] != 'E') {
        m = static_cast<double>(first[0] - '0');
        *stop = first + 1;
        return number.negative ? -m : m;
    }
    std::uint32_t whole = 0;
    const int n = short_run(first, last, &whole);
    const char* const p = first + n;
    if (n < 8 && (p == last || (*p != '.' && *p != 'e' && *p != 'E'))) {
        m = static_cast<double>(static_cast<std::int32_t>(short_value(first, last, n, whole)));
        *stop = p;
        return number.negative ? -m : m;
    }
#if FLT_EVAL_METHOD == 0
    if (n < 8 && *p == '.') {
        std::uint32_t part = 0;
        const int f = short_run(p + 1, last, &part);
        const char* const q = p + 1 + f;
        if (f < 8 && (q == last || (*q != 'e' && *q != 'E'))) {
            const std::int64_t digits =
                static_cast<std::int64_t>(short_value(first, last, n, whole)) * integerPowers[f] +
                short_value(p + 1, last, f, part);
            m = static_cast<double>(digits) / powersOfTen[f];
            *stop = q;
            return number.negative ? -m : m;
        }
    }
#endif
    m = magnitude(first, last, stop);
    return number.negative ? -m : m;
}

}  // namespace

// Leading zeros are not significant: they are not kept, though after the
// point each lowers the exponent. Each digit kept after the point lowers it
// too; each integer digit past the kept ones raises it.
void DecimalNumber::digits(const char* p, const char* q, bool fraction)
{
    if (p == q) return;
    digit_ = true;
    if (kept_ == 0) {
        const char* const zeros = p;
        while (p < q && *p == '0') ++p;
        if (fraction) exponent_ -= p - zeros;
    }
    const std::ptrdiff_t run = q - p;
    const std::ptrdiff_t room = significantDigits - kept_;
    const std::ptrdiff_t copied = run < room ? run : room;
    std::memcpy(digits_ + kept_, p, static_cast<std::size_t>(copied));
    kept_ += static_cast<int>(copied);
    if (fraction) {
        exponent_ -= copied;
    } else {
        exponent_ += run - copied;
    }
    if (copied < run) sticky_ = sticky_ || any_nonzero(p + copied, q);
}

void DecimalNumber::exponent_digits(const char* p, const char* q)
{
    for (; p < q; ++p)
        if (written_ < writtenCap) written_ = written_ * 10 + (*p - '0');
}

double DecimalNumber::value() const
{
    if (!digit_) return 0.0;
    if (kept_ == 0) return negative_ ? -0.0 : 0.0;  // zeros, whatever the exponent
    std::int64_t exponent = exponent_ + (writtenNegative_ ? -written_ : written_);
    double m = 0.0;
    if (exponent == 0 && !sticky_ && kept_ <= exactDigits) {
        m = exact_integer(digits_, digits_ + kept_);
    } else {
        // The kept digits, the sticky digit one place below them, and the
        // exponent as one text. With at most 801 digits, an exponent beyond
        // +-100000 gives infinity or 0 as surely as the one written, and
        // stays far from the limits of any counter of the conversion.
        char* p = digits_ + kept_;
        if (sticky_) {
            *p++ = '1';
            --exponent;
        }
        constexpr std::int64_t bound = 100000;
        exponent = exponent > bound ? bound : exponent < -bound ? -bound : exponent;
        *p++ = 'e';
        if (exponent < 0) {
            *p++ = '-';
            exponent = -exponent;
        }
        char written[8];
        int n = 0;
        do {
            written[n++] = static_cast<char>('0' + exponent % 10);
            exponent /= 10;
        } while (exponent != 0);
        while (n > 0) *p++ = written[--n];
        const char* stop = nullptr;
        m = magnitude(digits_, p, &stop);
    }
    return negative_ ? -m : m;
}

const char* NumberScanner::scan(const char* p, const char* end)
{
    return scan_number(state_, p, end, *number_);
}

double read_number(const char* begin, const char* end, const char** stop)
{
    const char* p = begin;
    while (p < end && is_c_space(*p)) ++p;
    NumberState state = NumberState::Start;
    HandOver number;
    scan_number(state, p, end, number);
    if (!number.first) {
        *stop = begin;
        return 0.0;
    }
    return handed_over(number, end, stop);
}

const char* read_closed_number(const char* p, const char* end, double* value)
{
    NumberState state = NumberState::Start;
    HandOver number;
    scan_number(state, p, end, number);
    if (!number.first) return nullptr;
    const char* stop = nullptr;
    const double v = handed_over(number, end, &stop);
    // A number that ends at the end, or at an e with no digit after it, may
    // go on in the next piece.
    if (stop == end || *stop == 'e' || *stop == 'E') return nullptr;
    *value = v;
    return stop;
}

const char* closed_number_end(const char* p, const char* end)
{
    NumberState state = NumberState::Start;
    Extent extent;
    p = scan_number(state, p, end, extent);
    return p < end && complete(state) ? p : nullptr;
}

bool is_entire_number(const char* begin, const char* end)
{
    const char* p = begin;
    while (p < end && is_c_space(*p)) ++p;
    NumberState state = NumberState::Start;
    Extent extent;
    return scan_number(state, p, end, extent) == end && complete(state);
}
