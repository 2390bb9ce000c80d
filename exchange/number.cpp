// exchange/number.cpp: a scanner for the decimal grammar, then std::from_chars
// for a correctly rounded value that no locale can change.
#include "exchange/number.h"

#include <charconv>
#include <limits>

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The white space of the C locale, which the standard conversion skips.
bool is_white(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Exponent values this large already put any double out of range; adding
// more digits must not overflow the counter.
constexpr long exponentCap = 100000000L;

}  // namespace

double read_number(const char* begin, const char* end, const char** stop)
{
    *stop = begin;
    const char* p = begin;
    while (p < end && is_white(*p)) ++p;

    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* digits = p;  // from_chars takes no '+' and no white space

    // The decimal order of the number, counted as the digits go by; it tells
    // an overflow from an underflow when the value is out of range.
    long order = 0;
    bool nonzero = false;
    bool anyDigit = false;
    while (p < end && is_digit(*p)) {
        anyDigit = true;
        if (*p != '0') nonzero = true;
        if (nonzero && order < exponentCap) ++order;
        ++p;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && is_digit(*p)) {
            anyDigit = true;
            if (*p != '0') nonzero = true;
            if (!nonzero && order > -exponentCap) --order;
            ++p;
        }
    }
    if (!anyDigit) return 0.0;

    // An exponent counts only with at least one digit: "1e" and "1e+" read as 1.
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (q < end && (*q == '+' || *q == '-')) negativeExponent = *q++ == '-';
        if (q < end && is_digit(*q)) {
            long exponent = 0;
            while (q < end && is_digit(*q)) {
                if (exponent < exponentCap) exponent = exponent * 10 + (*q - '0');
                ++q;
            }
            order += negativeExponent ? -exponent : exponent;
            p = q;
        }
    }
    *stop = p;

    double value = 0.0;
    const std::from_chars_result r = std::from_chars(digits, p, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        value = order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

double read_number(const char* begin, const char* end)
{
    const char* stop = nullptr;
    return read_number(begin, end, &stop);
}

bool is_entire_number(const char* begin, const char* end)
{
    const char* stop = nullptr;
    read_number(begin, end, &stop);
    return stop != begin && stop == end;
}
