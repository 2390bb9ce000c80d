// exchange/number.cpp: a scanner for the decimal grammar, then the value:
// short numbers exactly from their digits, all others from std::from_chars,
// so that the result is correctly rounded and no locale can change it.
#include "exchange/number.h"

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <limits>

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

// The decimal order of a scanned number (its magnitude is about 10^order),
// needed only to tell an overflow from an underflow.
long decimal_order(const char* digits, const char* stop)
{
    long order = 0;
    bool nonzero = false;
    const char* p = digits;
    for (; p < stop && is_digit(*p); ++p) {
        if (*p != '0') nonzero = true;
        if (nonzero && order < exponentCap) ++order;
    }
    if (p < stop && *p == '.')
        for (++p; p < stop && is_digit(*p); ++p) {
            if (*p != '0') nonzero = true;
            if (!nonzero && order > -exponentCap) --order;
        }
    if (p < stop) {  // the exponent
        ++p;
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        long exponent = 0;
        for (; p < stop; ++p)
            if (exponent < exponentCap) exponent = exponent * 10 + (*p - '0');
        order += negative ? -exponent : exponent;
    }
    return order;
}

// The powers of ten that a double holds exactly.
constexpr int exactPowers = 22;
constexpr double powersOfTen[exactPowers + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t exactMantissa = std::uint64_t{1} << DBL_MANT_DIG;

// A mantissa below 2^53 and a power of ten up to 10^22 are both exact
// doubles, so one multiplication or division, rounded once to nearest, gives
// the correctly rounded value of the decimal number: the same bits as
// from_chars. Where the compiler evaluates in a wider type that single
// rounding is not assured, and from_chars does all of the work.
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

// The whole grammar. Kept out of line, so that a plain integer does not pay
// for setting up its work.
__attribute__((noinline)) double read_decimal(const char* begin, const char* end, const char** stop)
{
    const NumberSpan span = scan_number<true>(begin, end);
    *stop = span.stop;
    if (!span.digits) return 0.0;
    double value = 0.0;
    if (!exact_value(span, value)) {
        const std::from_chars_result r =
            std::from_chars(span.digits, span.stop, value, std::chars_format::general);
        if (r.ec == std::errc::result_out_of_range)
            value = decimal_order(span.digits, span.stop) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return span.negative ? -value : value;
}

}  // namespace

double read_number(const char* begin, const char* end, const char** stop)
{
    double plain = 0.0;
    if (read_plain_integer(begin, end, stop, plain)) return plain;
    return read_decimal(begin, end, stop);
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
