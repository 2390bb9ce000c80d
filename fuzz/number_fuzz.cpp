// fuzz/number_fuzz.cpp: the number rule against glibc's strtod, correctly
// rounded for any length in its own multiple-precision arithmetic, and
// independent of the fast_float conversion the rule uses (std::from_chars is not:
// libstdc++ builds it on its own copy of fast_float). Each input is read
// twice: as it is, and as a string of digits (each byte's last decimal digit)
// with a point and an exponent that its first two bytes choose, so that long
// mantissas over the whole range of double are common; and each of the two
// again through the scanner in pieces of 1 to 16 bytes, as the exchange
// file's reader hands a number over, and through the closed reading where it
// takes the number. Any difference in the bits or in where
// the number ends aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decimal/number.h"
#include "math/bits.h"

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

[[noreturn]] void differs(const char* begin, const char* end, double v, std::ptrdiff_t used, double expected,
                          std::ptrdiff_t expectedUsed, const char* how)
{
    std::fprintf(stderr, "\"%.*s\" %s: %a (bits %016llx, %td characters) instead of %a (%016llx, %td)\n",
                 static_cast<int>(end - begin), begin, how, v, static_cast<unsigned long long>(bits_of(v)), used,
                 expected, static_cast<unsigned long long>(bits_of(expected)), expectedUsed);
    std::abort();
}

void check(const char* begin, const char* end, std::size_t piece)
{
    const char* stop = nullptr;
    const double v = read_number(begin, end, &stop);

    // strtod reads hexadecimal, "inf" and "nan" too, which the rule does not:
    // it is asked only where a decimal number begins (a digit or a point
    // after the sign), and of a "0x" only the 0.
    double expected = 0.0;
    const char* expectedStop = begin;
    const char* p = begin;
    while (p < end && is_c_space(*p)) ++p;
    const char* const number = p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (p < end && (is_digit(*p) || *p == '.')) {
        std::string text(number, end);
        const std::size_t digits = static_cast<std::size_t>(p - number);
        if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) text.resize(digits + 1);
        char* textStop = nullptr;
        expected = std::strtod(text.c_str(), &textStop);
        if (textStop != text.c_str()) expectedStop = number + (textStop - text.c_str());
    }
    if (bits_of(v) != bits_of(expected) || stop != expectedStop)
        differs(begin, end, v, stop - begin, expected, expectedStop - begin, "read whole");

    // The closed reading, where it takes the number: the same bits and end.
    double closed = 0.0;
    if (const char* const closedStop = read_closed_number(number, end, &closed)) {
        if (bits_of(closed) != bits_of(expected) || closedStop != expectedStop)
            differs(begin, end, closed, closedStop - begin, expected, expectedStop - begin, "closed");
    }

    // The same number through the scanner piece by piece, from where the
    // white space ends.
    DecimalNumber scanned;
    NumberScanner scanner;
    scanner.start(scanned);
    const char* at = number;
    while (at < end) {
        const char* const pieceEnd = static_cast<std::size_t>(end - at) < piece ? end : at + piece;
        const char* const q = scanner.scan(at, pieceEnd);
        at = q;
        if (q < pieceEnd) break;
    }
    const char* const scannedStop = scanner.found() ? at - scanner.unused() : begin;
    if (bits_of(scanned.value()) != bits_of(expected) || scannedStop != expectedStop)
        differs(begin, end, scanned.value(), scannedStop - begin, expected, expectedStop - begin, "in pieces");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const std::size_t piece = size > 0 ? 1 + data[size - 1] % 16 : 1;
    check(text, text + size, piece);
    if (size < 3) return 0;
    std::string digits;
    const std::size_t point = data[0] % (size - 1);
    for (std::size_t i = 2; i < size; ++i) {
        if (i - 2 == point) digits += '.';
        digits += static_cast<char>('0' + data[i] % 10);
    }
    // About 10^-384 to 10^381 from the second byte, shifted by the point.
    digits += 'e' + std::to_string((static_cast<int>(data[1]) - 128) * 3 + static_cast<int>(point));
    check(digits.data(), digits.data() + digits.size(), piece);
    return 0;
}
