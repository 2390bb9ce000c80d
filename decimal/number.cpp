// decimal/number.cpp: the number rule, in scan_number below for a number read
// in pieces and in one_pass (number.h) for one in a single piece of text, and
// the conversion to double, correctly rounded (to nearest, ties to even) on
// every platform: the numbers of a drawing exactly from their digits, every
// other number by fast_float's public from_chars, handed only the part of the
// rule it reads the same way in every release (digits, an optional point and
// digits, an optional exponent): the sign, the white space and the refusal of
// "inf", "nan" and hexadecimal are the rule's own. Its value is taken whatever
// its error code says: releases differ there, and the value beyond the range of
// double is infinity, below it 0, as the rule wants. No locale can change it,
// and no C runtime's conversion is trusted for the result.
#include "decimal/number.h"

#include <cfloat>
#include <cstring>

#include <fast_float/fast_float.h>

using namespace number_detail;

namespace {

bool is_digit(char c)
{
    return static_cast<unsigned char>(c - '0') <= 9;
}

// Exponents written this large already put any double out of range; more
// digits must not overflow the counter.
constexpr std::int64_t writtenCap = 100000000000000000LL;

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

namespace {

// A text of at most shortText characters holds at most as many digits, so
// that they all fit one integer below 10^8, a double exactly, without a
// count: such a text that ends at end (an option's value, the last word of a
// line) is read one character at a time, never past end, cheaper there than
// in runs of eight, and valued as one_pass values the same digits: the
// integer, or one division of it by 10^k, rounded once. The integer goes
// through a 32-bit type, which every target converts in one instruction. A
// number with an exponent goes to the general conversion from where its
// digits begin.
constexpr std::ptrdiff_t shortText = 8;

Pass short_pass(const char* p, const char* const end, OnePass& out)
{
    out.negative = false;
    if (*p == '-' || *p == '+') out.negative = *p++ == '-';
    const char* const first = p;
    out.stop = first;
    std::uint32_t w = 0;
    for (; p < end && is_digit(*p); ++p) w = w * 10 + static_cast<unsigned>(*p - '0');
    const bool integer = p != first;
    int k = 0;
    if (p < end && *p == '.') {
        const char* const point = ++p;
        for (; p < end && is_digit(*p); ++p) w = w * 10 + static_cast<unsigned>(*p - '0');
        k = static_cast<int>(p - point);
    }
    if (!integer && k == 0) return Pass::None;
    if (p < end && (*p == 'e' || *p == 'E')) return Pass::General;
    const double integerValue = static_cast<double>(static_cast<std::int32_t>(w));
    if (k == 0) {
        out.value = integerValue;
    } else {
#if FLT_EVAL_METHOD == 0
        out.value = integerValue / exactPowers[k];
#else
        return Pass::General;
#endif
    }
    out.stop = p;
    return Pass::Valued;
}

}  // namespace

double read_number(const char* begin, const char* end, const char** stop)
{
    const char* p = begin;
    while (p < end && is_c_space(*p)) ++p;
    OnePass number;
    switch (p == end ? Pass::None : end - p <= shortText ? short_pass(p, end, number) : one_pass(p, end, number)) {
    case Pass::Valued:
        *stop = number.stop;
        break;
    case Pass::General:
        number.value = magnitude(number.stop, end, stop);
        break;
    case Pass::None:
        *stop = begin;
        return 0.0;
    }
    return number.negative ? -number.value : number.value;
}

const char* number_detail::read_closed_number_slowly(const char* p, const char* end, double* value)
{
    while (p < end && (*p == '\t' || *p == '\v' || *p == '\f')) ++p;  // white space inside a token
    OnePass number;
    const char* stop = nullptr;
    switch (p == end ? Pass::None : one_pass(p, end, number)) {
    case Pass::Valued:
        stop = number.stop;
        break;
    case Pass::General:
        number.value = magnitude(number.stop, end, &stop);
        // An e with no digit after it may go on in the next piece.
        if (stop < end && (*stop == 'e' || *stop == 'E')) return nullptr;
        break;
    case Pass::None:
        return nullptr;
    }
    if (stop == end) return nullptr;  // the next piece may go on with it
    *value = number.negative ? -number.value : number.value;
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
