// exchange/number.cpp: a scanner for the decimal grammar, then std::from_chars
// for a correctly rounded value that no locale can change.
#include "exchange/number.h"

#include <charconv>
#include <limits>

namespace {

bool is_digit(char c)
{
    return static_cast<unsigned char>(c - '0') <= 9;
}

// The white space of the C locale, which the standard conversion skips.
bool is_white(char c)
{
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';  // \t \n \v \f \r
}

// Exponent values this large already put any double out of range; adding
// more digits must not overflow the counter.
constexpr long exponentCap = 100000000L;

}  // namespace

namespace {

// Where a number lies at the start of [begin, end): its digits (after white
// space and sign, as from_chars takes them) and its end.
struct NumberSpan {
    const char* digits;  // nullptr when there is no number
    const char* stop;
    bool negative;
};

const char* skip_digits(const char* p, const char* end)
{
    while (p < end && is_digit(*p)) ++p;
    return p;
}

NumberSpan scan_number(const char* begin, const char* end)
{
    NumberSpan span = {nullptr, begin, false};
    const char* p = begin;
    while (p < end && is_white(*p)) ++p;
    if (p < end && (*p == '+' || *p == '-')) span.negative = *p++ == '-';
    const char* digits = p;

    p = skip_digits(p, end);
    bool anyDigit = p != digits;
    if (p < end && *p == '.') {
        const char* fraction = p + 1;
        p = skip_digits(fraction, end);
        anyDigit = anyDigit || p != fraction;
    }
    if (!anyDigit) return span;

    // An exponent counts only with at least one digit: "1e" and "1e+" read as 1.
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-')) ++q;
        if (q < end && is_digit(*q)) p = skip_digits(q, end);
    }
    span.digits = digits;
    span.stop = p;
    return span;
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

}  // namespace

double read_number(const char* begin, const char* end, const char** stop)
{
    const NumberSpan span = scan_number(begin, end);
    *stop = span.stop;
    if (!span.digits) return 0.0;
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(span.digits, span.stop, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        value = decimal_order(span.digits, span.stop) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return span.negative ? -value : value;
}

double read_number(const char* begin, const char* end)
{
    const char* stop = nullptr;
    return read_number(begin, end, &stop);
}

// Only scans: a line record beyond the second needs no value.
bool is_entire_number(const char* begin, const char* end)
{
    const NumberSpan span = scan_number(begin, end);
    return span.digits && span.stop == end;
}
