// fuzz/number_fuzz.cpp: the number rule against std::from_chars, which is
// correctly rounded in Linux's C++ library. Each input is read twice: as it
// is, and as a string of digits (each byte's last decimal digit) with a
// point and an exponent that its first two bytes choose, so that long
// mantissas over the whole range of double are common. Any difference in
// the bits or in where the number ends aborts.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "decimal/number.h"
#include "math/bits.h"

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether a number that from_chars finds beyond the range of double is too
// large (not too small): its decimal order, from the digits and the exponent.
bool too_large(const char* p, const char* stop)
{
    long long order = 0;
    bool nonzero = false;
    for (; p < stop && is_digit(*p); ++p) {
        nonzero = nonzero || *p != '0';
        if (nonzero) ++order;
    }
    if (p < stop && *p == '.')
        for (++p; p < stop && is_digit(*p); ++p) {
            nonzero = nonzero || *p != '0';
            if (!nonzero) --order;
        }
    if (p < stop) {
        ++p;
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        long long exponent = 0;
        for (; p < stop; ++p)
            if (exponent < 1000000000LL) exponent = exponent * 10 + (*p - '0');
        order += negative ? -exponent : exponent;
    }
    return order > 0;
}

void check(const char* begin, const char* end)
{
    const char* stop = nullptr;
    const double v = read_number(begin, end, &stop);
    double expected = 0.0;
    const char* expectedStop = begin;
    const char* p = begin;
    while (p < end && is_c_space(*p)) ++p;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    // No "inf", "nan" or hexadecimal: a decimal number begins with a digit or a point.
    if (p < end && (is_digit(*p) || *p == '.')) {
        const std::from_chars_result r = std::from_chars(p, end, expected, std::chars_format::general);
        if (r.ec != std::errc::invalid_argument) {
            expectedStop = r.ptr;
            if (r.ec == std::errc::result_out_of_range)
                expected = too_large(p, r.ptr) ? std::numeric_limits<double>::infinity() : 0.0;
            if (negative) expected = -expected;
        }
    }
    const std::uint64_t a = bits_of(v);
    const std::uint64_t b = bits_of(expected);
    if (a != b || stop != expectedStop) {
        std::fprintf(stderr, "\"%.*s\": %a (bits %016llx, %td characters) instead of %a (%016llx, %td)\n",
                     static_cast<int>(end - begin), begin, v, static_cast<unsigned long long>(a), stop - begin,
                     expected, static_cast<unsigned long long>(b), expectedStop - begin);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    check(text, text + size);
    if (size < 3) return 0;
    std::string digits;
    const std::size_t point = data[0] % (size - 1);
    for (std::size_t i = 2; i < size; ++i) {
        if (i - 2 == point) digits += '.';
        digits += static_cast<char>('0' + data[i] % 10);
    }
    // About 10^-384 to 10^381 from the second byte, shifted by the point.
    digits += 'e' + std::to_string((static_cast<int>(data[1]) - 128) * 3 + static_cast<int>(point));
    check(digits.data(), digits.data() + digits.size());
    return 0;
}
