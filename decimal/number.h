// decimal/number.h: the decimal number rule shared by the exchange file, the
// batch file's radius field and the "/R" option.
//
// The rule: leading white space, an optional sign, digits with an optional
// point, an optional exponent (e or E, optional sign, digits). The same in
// every C locale; "inf", "nan" and hexadecimal are not numbers. The value is
// the double nearest the number (ties to even), the same bits on every
// platform; beyond the range of double +-inf, below it +-0.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "decimal/exact_powers.h"

// The white space of the C locale: space, \t, \n, \v, \f and \r. The number
// rule and the layer group's hexadecimal number skip it before reading.
inline bool is_c_space(char c)
{
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

// Where the reading of a number stands: one state per place in the rule.
enum class NumberState : unsigned char { Start, Sign, Integer, LeadingPoint, Fraction, ExponentMark, ExponentSign, Exponent };

// A decimal number read in pieces, kept in a fixed size whatever its length:
// its sign, its significant digits up to the 800th, a sticky digit for the
// rest, and its decimal exponent. Every halfway point between two adjacent
// doubles has at most 768 significant digits, so beyond the 800th the digits
// only tell whether the number lies exactly on such a point or just past it,
// which the sticky digit (1 when any of them is not 0) still tells.
//
// One of static storage, zero-initialised, is the empty number (no digit,
// value 0), as is any after clear(); NumberScanner::start clears it.
class DecimalNumber {
public:
    void clear()
    {
        exponent_ = 0;
        written_ = 0;
        kept_ = 0;
        digit_ = false;
        negative_ = false;
        writtenNegative_ = false;
        sticky_ = false;
    }
    // The number's double; 0 without a digit.
    double value() const;

    static constexpr int significantDigits = 800;

    // What the reading reports, a run of characters at a time.
    void sign(bool negative) { negative_ = negative; }
    bool begin(const char*) { return false; }  // read on: the digits are kept
    void integer_digits(const char* p, const char* q) { digits(p, q, false); }
    void fraction_digits(const char* p, const char* q) { digits(p, q, true); }
    void exponent_sign(bool negative) { writtenNegative_ = negative; }
    void exponent_digits(const char* p, const char* q);

private:
    void digits(const char* p, const char* q, bool fraction);

    std::int64_t exponent_;  // the number is digits_ x 10^(exponent_ +- written_)
    std::int64_t written_;   // the exponent written after e or E, without its sign
    int kept_;               // significant digits in digits_
    bool digit_;             // a digit at all: "-" and "." are no number
    bool negative_;
    bool writtenNegative_;
    bool sticky_;  // a digit after the 800th significant one is not 0
    // The digits, then room for the sticky digit and an exponent, which
    // value() writes after them to hand the whole over as one text.
    mutable char digits_[significantDigits + 32];
};

// Reads a number in pieces of any size: what a piece leaves open, the next
// goes on with.
class NumberScanner {
public:
    // Begins a number into `into`, which it clears. The white space skipped
    // here is that which can stand inside a token: tab, \v and \f.
    void start(DecimalNumber& into)
    {
        into.clear();
        number_ = &into;
        state_ = NumberState::Start;
    }
    // Takes the characters at the start of [p, end) that continue the number
    // and returns the first that does not (end when all do).
    const char* scan(const char* p, const char* end);
    // Every character taken belongs to the number: false before its first
    // digit, and after an e, or an e and a sign, with no digit yet ("1e" is
    // the number 1 and an e).
    bool complete() const
    {
        return state_ == NumberState::Integer || state_ == NumberState::Fraction || state_ == NumberState::Exponent;
    }
    // A digit was taken: there is a number.
    bool found() const { return state_ == NumberState::Integer || state_ >= NumberState::Fraction; }
    // Characters taken at the end that are not part of the number: that e,
    // or that e and its sign.
    int unused() const
    {
        return state_ == NumberState::ExponentMark ? 1 : state_ == NumberState::ExponentSign ? 2 : 0;
    }

private:
    DecimalNumber* number_ = nullptr;
    NumberState state_ = NumberState::Start;
};

// The one-pass reading of a number in a single piece of text, inline where
// the exchange file's reader takes its numbers.
namespace number_detail {

// Eight characters at p as one integer, the first in its lowest byte (every
// platform of the tool stores integers little-endian).
inline std::uint64_t eight_characters(const char* p)
{
    std::uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

constexpr std::uint64_t eightZeros = 0x3030303030303030ULL;  // "00000000"
constexpr std::uint64_t highNibbles = 0xF0F0F0F0F0F0F0F0ULL;

// Up to eight characters at p as one integer, those before end, with zero
// bytes, which are no digit, past it; the text may be read from `from` on
// (from <= p <= end). Near end, eight characters that end there moved down,
// or two runs of four, or one at a time.
inline std::uint64_t characters_before(const char* from, const char* p, const char* end)
{
    const std::ptrdiff_t left = end - p;
    if (left >= 8) return eight_characters(p);
    const int past = 4 * static_cast<int>(8 - left);  // 8 (8 - left) in two shifts: defined for left = 0
    if (end - from >= 8) return (eight_characters(end - 8) >> past) >> past;
    if (left >= 4) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::memcpy(&low, p, sizeof low);
        std::memcpy(&high, end - 4, sizeof high);
        return low | static_cast<std::uint64_t>(high) << (8 * (left - 4));
    }
    std::uint64_t v = 0;
    for (std::ptrdiff_t i = 0; i < left; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

// The eight characters of v less '0' each, as one integer: each digit
// becomes its value in its byte. A byte below '0' borrows from the bytes
// after it, which then no longer hold their characters' offsets; those
// before it are untouched.
inline std::uint64_t digit_offsets(std::uint64_t v)
{
    return v - eightZeros;
}

// The count of leading digits among eight characters whose offsets are t
// (8 when all are digits). A byte is a digit when its offset is below 10:
// the top bit of the offset tells those of 0x80 and above, that of the
// offset plus 0x76 those of 10 to 0x7F. The bytes before the first that is
// no digit neither borrow nor carry, so that byte is told rightly, and it is
// the first flagged.
inline int leading_digit_count(std::uint64_t t)
{
    const std::uint64_t flags = (t | (t + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
    return flags == 0 ? 8 : __builtin_ctzll(flags) / 8;
}

// The value of the first count digits (0 to 8) of the offsets t, the first
// the most significant: the digits moved to the last places with zeros
// before them, then neighbouring digits combined into pairs, pairs into
// fours, fours into the eight, each step one multiplication: x (10 2^8 + 1)
// adds ten times each byte to the byte above it, where no sum passes 99,
// and the shift takes the sums down into the even bytes; likewise
// x (100 2^16 + 1) in 16-bit lanes and x (10000 2^32 + 1) in the two halves.
// The move is two shifts so that no digit at all (a shift by 64) is defined
// too.
inline std::uint64_t leading_digit_value(std::uint64_t t, int count)
{
    const int half = 32 - 4 * count;
    t = (t << half) << half;
    t = ((t * (10 * 0x100ULL + 1)) >> 8) & 0x00FF00FF00FF00FFULL;
    t = ((t * (100 * 0x10000ULL + 1)) >> 16) & 0x0000FFFF0000FFFFULL;
    return (t * (10000 * 0x100000000ULL + 1)) >> 32;
}

// The digits of the numbers valued exactly, in all: as one integer they
// stay below 10^19 < 2^64.
constexpr int longDigits = 19;

// The powers of ten up to 10^8, to append up to eight digits to a value.
constexpr std::uint64_t digitScales[9] = {1ULL,      10ULL,      100ULL,      1000ULL,     10000ULL,
                                          100000ULL, 1000000ULL, 10000000ULL, 100000000ULL};

#ifdef __SSE2__
// The sixteen characters at p less '0' each, in sixteen byte lanes, and
// the lanes that hold digits (an offset of at most 9), one bit each.
inline __m128i sixteen_offsets(const char* p, unsigned* digitLanes)
{
    const __m128i offsets = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
    *digitLanes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offsets, _mm_set1_epi8(9)), offsets)));
    return offsets;
}

// The value of sixteen digits, one in each lane, the first the most
// significant, combined as in leading_digit_value in 16- and 32-bit lanes:
// pairs of digits, x 10 and x 1, summed; pairs of pairs, x 100 and x 1;
// pairs of fours, x 10000 and x 1; every sum fits its lane.
inline std::uint64_t sixteen_digit_value(__m128i digits)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i tens = _mm_set_epi16(1, 10, 1, 10, 1, 10, 1, 10);
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), tens),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), tens));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set_epi16(1, 100, 1, 100, 1, 100, 1, 100));
    const __m128i eights =
        _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set_epi16(1, 10000, 1, 10000, 1, 10000, 1, 10000));
    const auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
    const auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
    return static_cast<std::uint64_t>(high) * 100000000u + low;
}
#endif

// Integers up to 2^53 are doubles exactly.
constexpr std::uint64_t exactIntegers = 1ULL << 53;

#if defined(__SIZEOF_INT128__) && FLT_EVAL_METHOD == 0
#define FILLET_LONG_DECIMALS 1  // w past 2^53 valued here
// The powers of ten up to 10^19, all below 2^64, with the shift that
// exact_quotient gives a dividend by each (the place of its top bit less
// one) and the exponent field of 2^-shift, from which that of the quotient's
// scale follows.
struct LongPower {
    std::uint64_t value;
    int shift;
    int down;             // 64 - shift
    std::uint64_t scale;  // (1023 - shift) << 52
};
constexpr LongPower long_power(std::uint64_t value, int topBit)
{
    return {value, topBit - 1, 64 - (topBit - 1), static_cast<std::uint64_t>(1023 - (topBit - 1)) << 52};
}
constexpr LongPower longPowers[20] = {
    long_power(1ULL, 0),
    long_power(10ULL, 3),
    long_power(100ULL, 6),
    long_power(1000ULL, 9),
    long_power(10000ULL, 13),
    long_power(100000ULL, 16),
    long_power(1000000ULL, 19),
    long_power(10000000ULL, 23),
    long_power(100000000ULL, 26),
    long_power(1000000000ULL, 29),
    long_power(10000000000ULL, 33),
    long_power(100000000000ULL, 36),
    long_power(1000000000000ULL, 39),
    long_power(10000000000000ULL, 43),
    long_power(100000000000000ULL, 46),
    long_power(1000000000000000ULL, 49),
    long_power(10000000000000000ULL, 53),
    long_power(100000000000000000ULL, 56),
    long_power(1000000000000000000ULL, 59),
    long_power(10000000000000000000ULL, 63),
};

// The quotient and remainder of the 128-bit integer high:low by d, where
// high < d, so that the quotient fits 64 bits: on x86-64 the processor's own
// division of a 128-bit dividend, elsewhere the compiler's.
inline std::uint64_t divide_wide(std::uint64_t high, std::uint64_t low, std::uint64_t d, std::uint64_t& remainder)
{
#if defined(__x86_64__) && defined(__GNUC__)
    std::uint64_t q = 0;
    __asm__("divq %[d]" : "=a"(q), "=d"(remainder) : "a"(low), "d"(high), [d] "r"(d) : "cc");
    return q;
#else
    __extension__ typedef unsigned __int128 Wide;
    const Wide n = (static_cast<Wide>(high) << 64) | low;
    const std::uint64_t q = static_cast<std::uint64_t>(n / d);
    remainder = low - q * d;
    return q;
#endif
}

// The double nearest w / 10^k (ties to even), 2^53 < w < 2^64, 1 <= k <= 19,
// exactly: w is moved up to fill 64 bits and by as many more as 10^k has
// bits less two, so that the integer quotient q lies in (2^61, 2^63) and
// holds nine bits or more below the 53 kept; a remainder other than 0 is set
// into its lowest bit, which then stands for everything below it and cannot
// make a tie. Its conversion to double, from a signed type (q < 2^63), rounds
// once, to nearest, and the scaling by a power of two is exact: the value
// stays far above the smallest normal double.
inline double exact_quotient(std::uint64_t w, int k)
{
    const LongPower& d = longPowers[k];
    const int up = __builtin_clzll(w);
    const std::uint64_t top = w << up;
    std::uint64_t remainder = 0;
    std::uint64_t q = divide_wide(top >> d.down, top << d.shift, d.value, remainder);  // shift: 2 to 62
    if (remainder != 0) q |= 1;
    const std::uint64_t scale = d.scale - (static_cast<std::uint64_t>(up) << 52);  // 2^-(up + shift)
    double s = 0.0;
    std::memcpy(&s, &scale, sizeof s);
    return static_cast<double>(static_cast<std::int64_t>(q)) * s;
}
#endif

// How the one pass below ends.
enum class Pass : unsigned char {
    Valued,   // value: the number's magnitude; stop: the character after it
    General,  // stop: where its digits (or the point before them) begin, for the general conversion
    None,     // no number: no digit after the sign
};

struct OnePass {
    const char* stop;
    double value;
    bool negative;
};

// The digits of a number, the sign taken: w, the integer of all of them,
// k, those after the point, and where they end.
struct DigitRun {
    std::uint64_t w;
    int k;
    const char* stop;
};
enum class Digits : unsigned char {
    Read,     // w, k and stop set: at most 19 digits (a zero integer part not counted), no exponent
    Narrow,   // for narrow_digits: the wide reading leaves this one
    General,  // too many digits for w, or an exponent
    None,     // no digit
};

// The digits at first, eight characters at a time; from: where the text
// may be read from (the sign), end: its end, the characters past it no
// digit.
inline __attribute__((always_inline)) Digits narrow_digits(const char* from, const char* p, const char* const end, DigitRun& run)
{
    const char* const first = p;
    std::uint64_t v = characters_before(from, p, end);
    std::uint64_t t = digit_offsets(v);
    int n = leading_digit_count(t);
    std::uint64_t w = 0;
    int digits = 0;
    while (n == 8) {  // eight integer digits more
        if (digits + 8 > longDigits) return Digits::General;
        w = w * digitScales[8] + leading_digit_value(t, 8);
        digits += 8;
        p += 8;
        v = characters_before(from, p, end);
        t = digit_offsets(v);
        n = leading_digit_count(t);
    }
    if (digits + n > longDigits) return Digits::General;
    w = w * digitScales[n] + leading_digit_value(t, n);
    digits = w == 0 ? 0 : digits + n;  // zeros before the point put no digit into w
    p += n;
    const bool integer = p != first;
    int k = 0;
    if (static_cast<unsigned char>(v >> (8 * n)) == '.') {
        // The fraction's runs of up to eight digits, all found before any is
        // valued, so that a fraction too long for w costs no more.
        ++p;
        const std::uint64_t t1 = digit_offsets(characters_before(from, p, end));
        const int n1 = leading_digit_count(t1);
        std::uint64_t t2 = 0;
        std::uint64_t t3 = 0;
        int n2 = 0;
        int n3 = 0;
        if (n1 == 8) {
            t2 = digit_offsets(characters_before(from, p + 8, end));
            n2 = leading_digit_count(t2);
            if (n2 == 8) {
                if (digits + 16 > longDigits) return Digits::General;
                t3 = digit_offsets(characters_before(from, p + 16, end));
                n3 = leading_digit_count(t3);
            }
        }
        k = n1 + n2 + n3;
        if (digits + k > longDigits) return Digits::General;
        if (!integer && k == 0) return Digits::None;
        w = w * digitScales[n1] + leading_digit_value(t1, n1);
        if (n1 == 8) {
            w = w * digitScales[n2] + leading_digit_value(t2, n2);
            if (n2 == 8) w = w * digitScales[n3] + leading_digit_value(t3, n3);
        }
        p += k;
    } else if (!integer) {
        return Digits::None;
    }
    if (p < end && (*p == 'e' || *p == 'E')) return Digits::General;  // an exponent
    run = {w, k, p};
    return Digits::Read;
}

#ifdef __SSE2__
// The characters the wide reading may look at from the first digit on: the
// integer digits and the point in sixteen, the fraction in sixteen more.
constexpr std::ptrdiff_t wideReach = 33;

// The digits at first, sixteen characters at a time, where wideReach
// characters can be read: up to fifteen integer digits, up to fifteen after
// the point. The digits of both runs are put side by side in memory, the
// fraction's over the point and what follows the integer's, with zeros
// before them, and valued sixteen at a time from where they end; a 17th to
// 19th digit is appended one by one. Narrow for a longer run.
inline __attribute__((always_inline)) Digits wide_digits(const char* first, DigitRun& run)
{
    unsigned integerLanes = 0;
    const __m128i integer = sixteen_offsets(first, &integerLanes);
    const int n = __builtin_ctz(~integerLanes);
    if (n == 16) return Digits::Narrow;
    const char* q = first + n;
    __m128i fraction = _mm_setzero_si128();
    int k = 0;
    if (*q == '.') {
        unsigned fractionLanes = 0;
        fraction = sixteen_offsets(q + 1, &fractionLanes);
        k = __builtin_ctz(~fractionLanes);
        if (k == 16) return Digits::Narrow;
        if (n == 0 && k == 0) return Digits::None;
        q += 1 + k;
    } else if (n == 0) {
        return Digits::None;
    }
    const int kept = n == 1 && *first == '0' ? 0 : n;  // a zero integer part puts no digit into w
    const int total = kept + k;
    if (total > longDigits || (*q | 0x20) == 'e') return Digits::General;  // too long, or an exponent
    alignas(16) unsigned char lanes[48];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_setzero_si128());
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 16), integer);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 16 + kept), fraction);
    std::uint64_t w = 0;
    if (total <= 16) {
        w = sixteen_digit_value(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + total)));
    } else {
        w = sixteen_digit_value(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 16)));
        for (int i = 32; i < 16 + total; ++i) w = w * 10 + lanes[i];
    }
    run = {w, k, q};
    return Digits::Read;
}
#endif

// The number at p, the white space before it skipped, read and valued in one
// pass, sixteen characters at a time where they can be read (else eight): its
// sign, the run of integer digits, a point and the run of fraction digits, each
// run's digits appended to the integer w as they are found, and the character
// after them. Valued where it has no exponent and at most 19 digits (a zero
// integer part not counted): w, below 10^19 < 2^64, over 10^k, k the digits
// after the point. An integer of up to 2^53 is a double itself, and where w <=
// 2^53 a fraction is one division of two exact doubles (10^k for k <= 19 is
// one), rounded once to nearest: the correctly rounded value. Past 2^53 an
// integer's conversion rounds once on a 64-bit target, and a fraction's
// quotient is formed exactly in integers. Where the compiler evaluates in a
// wider type that single rounding is not assured, and the fractions go to the
// general conversion; so do the numbers too long for w, those with an exponent,
// and, without 128-bit integers, those whose w passes 2^53. The integers go
// through a signed type: the conversion of an unsigned one adds a correction,
// done in the x87 unit on 32-bit x86. A number that reaches end ends there: the
// characters past end count as none. p < end.
inline __attribute__((always_inline)) Pass one_pass(const char* p, const char* const end, OnePass& out)
{
    const char* const from = p;
    out.negative = false;
    if (*p == '-' || *p == '+') out.negative = *p++ == '-';
    const char* const first = p;
    out.stop = first;
    DigitRun run = {0, 0, nullptr};
    Digits found = Digits::Narrow;
#ifdef __SSE2__
    if (end - first >= wideReach) found = wide_digits(first, run);
#endif
    if (found == Digits::Narrow) found = narrow_digits(from, first, end, run);
    if (found == Digits::General) return Pass::General;
    if (found == Digits::None) return Pass::None;
    const std::uint64_t w = run.w;
    const int k = run.k;
    const char* const q = run.stop;
    if (k == 0) {
        if (w <= exactIntegers) {
            out.value = static_cast<double>(static_cast<std::int64_t>(w));
        } else {
#ifdef FILLET_LONG_DECIMALS
            out.value = static_cast<double>(w);  // rounded once on a 64-bit target
#else
            return Pass::General;
#endif
        }
    } else {
#if FLT_EVAL_METHOD == 0
        if (w <= exactIntegers) {
            out.value = static_cast<double>(static_cast<std::int64_t>(w)) / exactPowers[k];
        } else {
#ifdef FILLET_LONG_DECIMALS
            out.value = exact_quotient(w, k);
#else
            return Pass::General;
#endif
        }
#else
        return Pass::General;
#endif
    }
    out.stop = q;
    return Pass::Valued;
}

// read_closed_number for a number past the one pass: one with white space
// before it, or one that the general conversion values.
const char* read_closed_number_slowly(const char* p, const char* end, double* value);

}  // namespace number_detail

// Reads the number at the start of [begin, end), all white space skipped
// first. Without a number it gives 0 and *stop = begin; otherwise *stop is
// the first character after the number.
double read_number(const char* begin, const char* end, const char** stop);
// The number at the start of [begin, end), 0 when there is none.
inline double read_number(const char* begin, const char* end)
{
    const char* stop = nullptr;
    return read_number(begin, end, &stop);
}
// The number at p, as the scanner reads it from its start, when a character
// that cannot go on with it follows it before end: sets *value and returns
// that character. nullptr when p holds no number, and for one that runs on
// to end or stops at an e, where the next piece could go on with it. The
// common numbers of a drawing, read with no scanner state, their digits
// valued as they are found.
inline __attribute__((always_inline)) const char* read_closed_number(const char* p, const char* end, double* value)
{
    using namespace number_detail;
    // One or two digits alone, ended by a space or a line's end: the most
    // common numbers of a drawing, taken before anything else.
    const auto digit = [](char c) { return static_cast<unsigned char>(c - '0') <= 9; };
    if (end - p >= 3 && digit(p[0])) {
        if (static_cast<unsigned char>(p[1]) <= ' ') {
            *value = static_cast<double>(p[0] - '0');
            return p + 1;
        }
        if (static_cast<unsigned char>(p[2]) <= ' ' && digit(p[1])) {
            *value = static_cast<double>((p[0] - '0') * 10 + (p[1] - '0'));
            return p + 2;
        }
    }
    if (p == end || *p == '\t' || *p == '\v' || *p == '\f') return read_closed_number_slowly(p, end, value);
    OnePass number;
    switch (one_pass(p, end, number)) {
    case Pass::Valued:
        break;
    case Pass::General:
        return read_closed_number_slowly(p, end, value);
    case Pass::None:
        return nullptr;
    }
    if (number.stop == end) return nullptr;  // the next piece may go on with it
    *value = number.negative ? -number.value : number.value;
    return number.stop;
}
// Where the number at p ends, when it is complete (see NumberScanner) and a
// character follows it before end; nullptr otherwise. Only found, not read.
const char* closed_number_end(const char* p, const char* end);
// Whether a number can begin with c inside a token, where no space stands:
// a digit, a sign, a point, or the white space tab, \v and \f ("\t3" is a
// number).
inline bool may_begin_number(char c)
{
    return static_cast<unsigned char>(c - '0') <= 9 || c == '+' || c == '-' || c == '.' || c == '\t' || c == '\v' ||
           c == '\f';
}
// True when [begin, end) holds a number and nothing after it.
bool is_entire_number(const char* begin, const char* end);
