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

// The value of eight digits, the first the most significant.
inline std::uint32_t eight_digit_value(std::uint64_t v)
{
    v -= eightZeros;
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFULL;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFULL;
    return static_cast<std::uint32_t>(v * 10000 + (v >> 32));
}

// The digits of the decimals read exactly, in all: as one integer they
// stay below 10^19 < 2^64.
constexpr std::ptrdiff_t longDigits = 19;

// The powers of ten up to 10^7.
constexpr std::int64_t integerPowers[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

#if defined(__SIZEOF_INT128__) && FLT_EVAL_METHOD == 0
#define FILLET_LONG_DECIMALS 1
// The powers of ten up to 10^19, all below 2^64.
constexpr std::uint64_t powers64[20] = {1ULL,
                                        10ULL,
                                        100ULL,
                                        1000ULL,
                                        10000ULL,
                                        100000ULL,
                                        1000000ULL,
                                        10000000ULL,
                                        100000000ULL,
                                        1000000000ULL,
                                        10000000000ULL,
                                        100000000000ULL,
                                        1000000000000ULL,
                                        10000000000000ULL,
                                        100000000000000ULL,
                                        1000000000000000ULL,
                                        10000000000000000ULL,
                                        100000000000000000ULL,
                                        1000000000000000000ULL,
                                        10000000000000000000ULL};

// The double nearest w / 10^k (ties to even), w > 0, k <= 19, exactly: w is
// moved up to fill 64 bits and by as many more as 10^k has less one, so that
// the integer quotient q lies in [2^62, 2^64) and holds ten bits or more
// below the 53 kept; a remainder other than 0 is set into its lowest bit,
// which then stands for everything below it and cannot make a tie. Its
// conversion to double rounds once, to nearest, and the scaling by a power
// of two is exact: the value stays far above the smallest normal double.
inline double exact_quotient(std::uint64_t w, int k)
{
    const std::uint64_t d = powers64[k];
    const int up = __builtin_clzll(w);
    const int more = 63 - __builtin_clzll(d);  // the bits of d less one
    __extension__ typedef unsigned __int128 Wide;
    const Wide n = static_cast<Wide>(w << up) << more;
    std::uint64_t q = static_cast<std::uint64_t>(n / d);
    if (static_cast<std::uint64_t>(n) != q * d) q |= 1;  // the remainder, modulo 2^64, is below d
    std::uint64_t scale = static_cast<std::uint64_t>(1023 - up - more) << 52;  // 2^-(up + more)
    double s = 0.0;
    std::memcpy(&s, &scale, sizeof s);
    return static_cast<double>(q) * s;
}
#endif

// The number at `first` by the general conversion.
inline double general(const HandOver& number, const char* last, const char** stop)
{
    const double m = magnitude(number.first, last, stop);
    return number.negative ? -m : m;
}

// The run of digits at p, read and valued in one pass, eight at a time
// where eight characters remain before last: w, followed by its digits, and
// the end of the run; or where eight digits more would pass limit, at a
// digit, where the reading stops.
// Past 19 digits in all w has wrapped and is not used.
inline __attribute__((always_inline)) const char* digit_run(const char* p, const char* last, const char* limit,
                                                            std::uint64_t& w)
{
    for (;;) {
        if (last - p < 8) {
            for (; p < last && is_digit(*p); ++p) w = w * 10 + static_cast<std::uint64_t>(*p - '0');
            return p;
        }
        const std::uint64_t v = eight_characters(p);
        const int n = leading_digit_count(v);
        if (n < 8) {
            if (n > 0) w = w * static_cast<std::uint64_t>(integerPowers[n]) + leading_digit_value(v, n);
            return p + n;
        }
        if (p + 8 > limit) return p;  // eight more digits are too many
        w = w * 100000000u + eight_digit_value(v);
        p += 8;
    }
}

// The powers of ten that are doubles exactly.
constexpr double exactPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The number at `first`, the rule having taken its sign, up to last: its
// value and where it ends. The numbers of a drawing are our own exact path,
// cheaper than the general conversion, their digits read once: one digit
// alone; an integer of up to 7 digits, the integer itself; a decimal of up
// to 19 digits in all, without an exponent, read as the integer w of its
// digits over 10^k, k the digits after the point. Where w <= 2^53 and
// k <= 22 both are doubles, so the one division, rounded once to nearest,
// gives the correctly rounded value; otherwise (w below 10^19 < 2^64, so
// k <= 19) the quotient is formed exactly in 128-bit integers. Where the
// compiler evaluates in a wider type that single rounding is not assured,
// and the decimals go to the general conversion, as do longer numbers and
// those with an exponent. The integers go through a signed type: the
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
    std::uint64_t w = 0;
    // Past the longest number read here (its digits, a point), the general
    // conversion takes it from the start.
    const char* const limit = first + longDigits + 1;
    // An integer part of up to 7 digits, the common one, is valued only
    // once the number is known to be read here.
    std::uint64_t head = 0;
    int headDigits = 8;
    if (last - first >= 8) {
        head = eight_characters(first);
        headDigits = leading_digit_count(head);
    }
    const char* const point = headDigits < 8 ? first + headDigits : digit_run(first, last, limit, w);
    const std::ptrdiff_t n = point - first;
    if (point < last && is_digit(*point)) return general(number, last, stop);
    const bool mark = point < last && (*point == 'e' || *point == 'E');
    if (point == last || (*point != '.' && !mark)) {
        if (n < 8) {
            if (headDigits < 8) w = headDigits == 0 ? 0 : leading_digit_value(head, headDigits);
            m = static_cast<double>(static_cast<std::int32_t>(w));
            *stop = point;
            return number.negative ? -m : m;
        }
#ifdef FILLET_LONG_DECIMALS
        if (n <= longDigits) {
            m = static_cast<double>(w);  // correctly rounded on a 64-bit target
            *stop = point;
            return number.negative ? -m : m;
        }
#endif
    }
#if FLT_EVAL_METHOD == 0
    else if (!mark) {
        // A fraction too long for the exact reading, told before any of it
        // is valued: a digit where the longest number read here has ended
        // already, and sixteen digits after the point.
        if (last - point > 16 && limit < last && is_digit(limit[-1]) && is_digit(*limit) && n + 16 > longDigits &&
            eight_digits(eight_characters(point + 1)) && eight_digits(eight_characters(point + 9)))
            return general(number, last, stop);
        if (headDigits < 8) w = headDigits == 0 ? 0 : leading_digit_value(head, headDigits);
        const char* const q = digit_run(point + 1, last, limit, w);
        if (q < last && is_digit(*q)) return general(number, last, stop);
        const std::ptrdiff_t k = q - point - 1;
        if (n + k <= longDigits && (q == last || (*q != 'e' && *q != 'E'))) {
            if (w <= (1ULL << 53)) {
                m = static_cast<double>(static_cast<std::int64_t>(w)) / exactPowers[k];
                *stop = q;
                return number.negative ? -m : m;
            }
#ifdef FILLET_LONG_DECIMALS
            m = exact_quotient(w, static_cast<int>(k));
            *stop = q;
            return number.negative ? -m : m;
#endif
        }
    }
#endif
    return general(number, last, stop);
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
