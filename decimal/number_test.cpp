// decimal/number_test.cpp: the decimal number rule.
#include "decimal/number.h"
#include "tests/data/number_cases.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "math/bits.h"

namespace {

struct NumberCase {
    const char* text;
    double value;
    std::size_t used;  // characters taken by the number; 0 when there is none
};
const double inf = std::numeric_limits<double>::infinity();
const NumberCase numberCases[] = {
    {"12.5", 12.5, 4},
    {"  12.5  ", 12.5, 6},  // leading white space skipped
    {"\t7", 7.0, 2},        // a tab is white space to the conversion
    {"+3", 3.0, 2},
    {"-.5", -0.5, 3},
    {"5.", 5.0, 2},
    {"1e3", 1000.0, 3},
    {"1E-2x", 0.01, 4},
    {"1e", 1.0, 1},      // an exponent needs a digit
    {"1e+", 1.0, 1},
    {"4\n", 4.0, 1},     // stops at the line feed
    {"1,2", 1.0, 1},
    {"0x10", 0.0, 1},    // no hexadecimal: 0, stopping at the x
    {"inf", 0.0, 0},     // no infinity or nan words
    {"nan", 0.0, 0},
    {"-inf", 0.0, 0},
    {".", 0.0, 0},
    {"-", 0.0, 0},
    {"abc", 0.0, 0},
    {"", 0.0, 0},
    {"1e999", inf, 5},   // overflow reads as the standard conversion does
    {"-1e999", -inf, 6},
    {"1e-400", 0.0, 6},  // underflow to zero
    {"1e-310", 1e-310, 6},
    {"0.000000000000000000000000000001e99999999999999999999", inf, 53},
    {"123456789012345678901234567890", 1.2345678901234568e29, 30},
    // Plain digits: exact up to 15 of them, rounded beyond.
    {"007", 7.0, 3},
    {"12 34", 12.0, 2},
    {"999999999999999", 999999999999999.0, 15},
    {"9007199254740993", 9007199254740992.0, 16},  // 2^53 + 1: to the even neighbour
    {"12.", 12.0, 3},
    {"12e1", 120.0, 4},
};

TEST(Number, ReadsTheDecimalGrammar)
{
    for (const NumberCase& c : numberCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        const char* end = c.text + std::strlen(c.text);
        const char* stop = nullptr;
        const double v = read_number(c.text, end, &stop);
        EXPECT_EQ(c.value, v);
        EXPECT_EQ(c.used, static_cast<std::size_t>(stop - c.text));
    }
    const char* minusZero = "-0";
    EXPECT_TRUE(std::signbit(read_number(minusZero, minusZero + 2)));
}

// Numbers next to and on the halfway points between doubles, near the
// largest double and the least subnormal, with long mantissas and with
// digits past the 800th that decide the rounding, and the texts where the
// rule and the conversion it uses part (a sign, white space, "inf", "nan",
// hexadecimal): each must give the bits of the correctly rounded double,
// worked out in exact rational arithmetic by tools/number_cases.py, and end
// where the rule ends it. Runs on every platform; the test below needs a
// correct standard conversion to compare with.
TEST(Number, HardCasesRoundToTheNearestDouble)
{
    for (const number_cases::HardNumber& c : number_cases::hardNumbers) {
        const char* end = c.text + std::strlen(c.text);
        const char* stop = nullptr;
        const double v = read_number(c.text, end, &stop);
        EXPECT_EQ(c.bits, bits_of(v)) << c.text;
        EXPECT_EQ(c.used, static_cast<std::size_t>(stop - c.text)) << c.text;
    }
}

// The scanner resumes where a piece ends: each hard case handed over in
// pieces of 1 to 7 bytes, from where its white space ends, gives the same
// bits and the same end as in one piece.
TEST(Number, ReadInPiecesAsInOne)
{
    for (const number_cases::HardNumber& c : number_cases::hardNumbers) {
        const char* end = c.text + std::strlen(c.text);
        const char* number = c.text;
        while (number < end && is_c_space(*number)) ++number;
        for (std::size_t piece = 1; piece <= 7; ++piece) {
            DecimalNumber scanned;
            NumberScanner scanner;
            scanner.start(scanned);
            const char* at = number;
            while (at < end) {
                const char* pieceEnd = end - at < static_cast<std::ptrdiff_t>(piece) ? end : at + piece;
                at = scanner.scan(at, pieceEnd);
                if (at < pieceEnd) break;
            }
            const char* const stop = scanner.found() ? at - scanner.unused() : c.text;
            EXPECT_EQ(c.used, static_cast<std::size_t>(stop - c.text)) << c.text << " in pieces of " << piece;
            EXPECT_EQ(c.bits, bits_of(scanned.value())) << c.text << " in pieces of " << piece;
        }
    }
}

// Short texts of characters a number is made of, and some it is not, read
// where the text ends at end (each in a buffer of its own size, so that a
// read past it is a fault a checker sees) and where one more character
// closes it: the same bits and the same end as the scanner and the general
// conversion give.
TEST(Number, ShortTextsReadAsTheGeneralConversion)
{
    std::mt19937_64 random(8);
    const char alphabet[] = "0123456789000999..+-eE \tx";
    const auto general = [](const char* begin, const char* end, const char** stop) {
        const char* p = begin;
        while (p < end && is_c_space(*p)) ++p;
        DecimalNumber scanned;
        NumberScanner scanner;
        scanner.start(scanned);
        const char* at = scanner.scan(p, end);
        *stop = scanner.found() ? at - scanner.unused() : begin;
        return scanned.value();
    };
    for (int i = 0; i < 400000; ++i) {
        const std::size_t length = 1 + static_cast<std::size_t>(random() % 12);
        std::string text;
        // Mostly numbers as written: a sign, digits, a point, digits.
        if (random() % 4 != 0) {
            if (random() % 4 == 0) text += random() % 2 ? '-' : '+';
            while (text.size() < length) {
                if (random() % 5 == 0 && text.find('.') == std::string::npos) text += '.';
                text += static_cast<char>('0' + random() % 10);
            }
            text.resize(length);
        } else {
            for (std::size_t c = 0; c < length; ++c) text += alphabet[static_cast<std::size_t>(random() % (sizeof alphabet - 1))];
        }
        for (const bool closed : {false, true}) {
            const std::string bytes = closed ? text + " 9" : text;
            const std::unique_ptr<char[]> copy(new char[bytes.size()]);
            std::memcpy(copy.get(), bytes.data(), bytes.size());
            const char* const end = copy.get() + (closed ? text.size() + 1 : text.size());
            const char* expectedStop = nullptr;
            const double expected = general(copy.get(), end, &expectedStop);
            const char* stop = nullptr;
            const double v = read_number(copy.get(), end, &stop);
            ASSERT_EQ(bits_of(expected), bits_of(v)) << '"' << bytes << '"';
            ASSERT_EQ(expectedStop - copy.get(), stop - copy.get()) << '"' << bytes << '"';
        }
    }
}

// An exponent without a digit is no part of the number, also when its
// digits come in a later piece.
TEST(Number, ExponentDecidedByTheNextPiece)
{
    struct Case {
        const char* first;
        const char* second;
        bool complete;  // after the second piece
        double value;
    };
    const Case cases[] = {
        {"1e", "5", true, 1e5}, {"1e", "+", false, 1.0}, {"1e+", "2", true, 100.0},
        {"1e", "x", false, 1.0}, {"-", "5", true, -5.0}, {"2.", "5e-1", true, 0.25},
    };
    for (const Case& c : cases) {
        DecimalNumber number;
        NumberScanner scanner;
        scanner.start(number);
        scanner.scan(c.first, c.first + std::strlen(c.first));
        scanner.scan(c.second, c.second + std::strlen(c.second));
        EXPECT_EQ(c.complete, scanner.complete()) << c.first << c.second;
        EXPECT_EQ(c.value, number.value()) << c.first << c.second;
    }
}

#if !defined(_WIN32)
// Random numbers against glibc's strtod, correctly rounded for any length in
// its own multiple-precision arithmetic (std::from_chars is no independent
// check: libstdc++ builds it on its own copy of fast_float). Up to 20 digits with points and exponents
// around the edges of the exact range (10^22, 2^53), then up to 40 digits
// over the whole range of double, beyond it at both ends.
TEST(Number, SameValueAsTheStandardConversion)
{
    std::mt19937_64 random(15);
    for (int i = 0; i < 300000; ++i) {
        const bool wide = i % 3 == 2;
        std::string text = random() % 3 == 0 ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % (wide ? 40 : 20));
        const int point = static_cast<int>(random() % (digits + 2));
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        const int exponent = wide ? static_cast<int>(random() % 700) - 370 : static_cast<int>(random() % 61) - 30;
        if (wide || random() % 2) text += "e" + std::to_string(exponent);
        const char* end = text.data() + text.size();
        const char* stop = nullptr;
        const double v = read_number(text.data(), end, &stop);
        const double expected = std::strtod(text.c_str(), nullptr);  // +-inf beyond the range
        ASSERT_EQ(bits_of(expected), bits_of(v)) << text;
        ASSERT_EQ(end, stop) << text;
        // The closed reading, where it takes the number: the same bits.
        const std::string closed = text + " ";
        double closedValue = 0.0;
        const char* const closedStop = read_closed_number(closed.data(), closed.data() + closed.size(), &closedValue);
        ASSERT_EQ(closed.data() + text.size(), closedStop) << text;
        ASSERT_EQ(bits_of(expected), bits_of(closedValue)) << text;
    }
}
#endif

// The exact midpoint between the double d > 0 and the next one up, as a
// decimal: its significant digits and the place of the point (the count of
// digits before it, which may be 0 or less). d = m 2^e with an integer m, so
// the midpoint is (2m + 1) 2^(e - 1); below 1 it is (2m + 1) 5^(1 - e) over
// 10^(1 - e).
struct DecimalDigits {
    std::string digits;
    int point;
};
DecimalDigits midpoint_above(double d)
{
    int e = 0;
    const double fraction = std::frexp(d, &e);  // d = fraction 2^e, 0.5 <= fraction < 1
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    e -= 53;
    std::vector<int> number;  // little-endian decimal digits of 2m + 1
    for (std::uint64_t v = 2 * m + 1; v != 0; v /= 10) number.push_back(static_cast<int>(v % 10));
    const auto times = [&number](int factor, int count) {
        for (int i = 0; i < count; ++i) {
            int carry = 0;
            for (int& digit : number) {
                const int x = digit * factor + carry;
                digit = x % 10;
                carry = x / 10;
            }
            for (; carry != 0; carry /= 10) number.push_back(carry % 10);
        }
    };
    int scale = 0;  // the midpoint is number 10^-scale
    if (e - 1 >= 0) {
        times(2, e - 1);
    } else {
        times(5, 1 - e);
        scale = 1 - e;
    }
    DecimalDigits out;
    for (auto it = number.rbegin(); it != number.rend(); ++it) out.digits += static_cast<char>('0' + *it);
    out.point = static_cast<int>(out.digits.size()) - scale;
    return out;
}

// Digits with the point at its place, as a drawing writes them: "0.00ddd"
// for a point at 0 or before, trailing digits of an integer as zeros.
std::string decimal_text(const std::string& digits, int point)
{
    if (point <= 0) return "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    if (point >= static_cast<int>(digits.size())) return digits + std::string(point - digits.size(), '0');
    return digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
}

// The digits plus one in the last place, and the point moved on where a
// carry adds a digit in front.
DecimalDigits next_up(DecimalDigits d)
{
    int i = static_cast<int>(d.digits.size()) - 1;
    for (; i >= 0 && d.digits[i] == '9'; --i) d.digits[i] = '0';
    if (i < 0) {
        d.digits.insert(d.digits.begin(), '1');
        ++d.point;
    } else {
        ++d.digits[i];
    }
    return d;
}

// The numbers of a drawing are valued on their own paths (16 to 19 digits:
// an integer quotient; fewer: one division; digits found eight or sixteen at
// a time, a piece's end reached or not). Each must give the bits that the
// general conversion gives: the same text with "e0" after it, which takes
// that way. Shapes: doubles printed as a host prints them (17 significant
// digits, %.15g, %.10f, %.3f) from 10^-3 to 10^7; 16 to 19 random digits with
// the point anywhere; and the texts of 16 to 19 digits just below and just
// above the exact midpoint between two doubles, where a quotient one unit
// off, or a remainder not kept, rounds to the wrong neighbour. Each is read
// whole, closed by a space with the piece going on past it, and closed by a
// space at the piece's end.
TEST(Number, DrawingNumbersMatchTheGeneralConversion)
{
    std::mt19937_64 random(31);
    std::uniform_real_distribution<double> magnitude(-3.0, 7.0);
    const auto random_double = [&] { return std::pow(10.0, magnitude(random)) * (random() % 2 ? -1.0 : 1.0); };
    int compared = 0;
    const auto check = [&compared](const std::string& text) {
        const std::string general = text + "e0";
        const double expected = read_number(general.data(), general.data() + general.size());
        const char* stop = nullptr;
        const double whole = read_number(text.data(), text.data() + text.size(), &stop);
        ASSERT_EQ(bits_of(expected), bits_of(whole)) << text << " read whole";
        ASSERT_EQ(text.data() + text.size(), stop) << text;
        const std::string followed = text + " " + std::string(40, '7');
        double closed = 0.0;
        ASSERT_EQ(followed.data() + text.size(), read_closed_number(followed.data(), followed.data() + followed.size(), &closed))
            << text;
        ASSERT_EQ(bits_of(expected), bits_of(closed)) << text << " closed, the piece going on";
        const std::string atEnd = text + " ";
        closed = 0.0;
        ASSERT_EQ(atEnd.data() + text.size(), read_closed_number(atEnd.data(), atEnd.data() + atEnd.size(), &closed))
            << text;
        ASSERT_EQ(bits_of(expected), bits_of(closed)) << text << " closed at the piece's end";
        ++compared;
    };
    char text[64];
    for (const char* format : {"%.17g", "%.15g", "%.10f", "%.3f"}) {
        for (int i = 0; i < 20000; ++i) {
            std::snprintf(text, sizeof text, format, random_double());
            if (std::strchr(text, 'e')) continue;  // an exponent: not a drawing's number
            check(text);
        }
    }
    for (int i = 0; i < 40000; ++i) {
        const int count = 16 + static_cast<int>(random() % 4);
        std::string digits;
        for (int d = 0; d < count; ++d) digits += static_cast<char>('0' + random() % 10);
        const int point = static_cast<int>(random() % (count + 3)) - 2;
        check((random() % 2 ? "-" : "") + decimal_text(digits, point));
    }
    for (int i = 0; i < 5000; ++i) {
        const DecimalDigits middle = midpoint_above(std::fabs(random_double()));
        for (std::size_t count = 16; count <= 19 && count < middle.digits.size(); ++count) {
            const DecimalDigits below = {middle.digits.substr(0, count), middle.point};
            check(decimal_text(below.digits, below.point));
            const DecimalDigits above = next_up(below);
            check(decimal_text(above.digits, above.point));
        }
    }
    EXPECT_GT(compared, 150000);
}

// The closed reading takes a number that a character closes within the
// text given, and leaves a number that may go on past the end (also one
// that stops at an e), and a text that holds none, to the scanner. Where it takes one, the value and the end
// are those of the reading of the whole text.
TEST(Number, ClosedReadingTakesOnlyWhatItDecides)
{
    struct Case {
        const char* text;
        std::size_t used;  // 0: left to the scanner
    };
    const Case cases[] = {
        {"0 ", 1},
        {"-0 ", 2},
        {"10\n", 2},
        {"+3.25 ", 5},
        {"-.5 ", 3},
        {"5. ", 2},
        {"007 ", 3},
        {"0.000000000000000000000000000001 ", 32},
        {"1234.5678901234567\r", 18},
        {"12345678901234567890 ", 20},
        {"9007199254740993 ", 16},          // past 2^53: rounded to the even neighbour
        {"1.2.3 ", 3},                      // the second point is no part of it
        {"1e5 ", 3},
        {"1E-5x", 4},
        {"1e ", 0},                         // an e with no digit: the scanner decides
        {"1e+ ", 0},
        {"\t3 ", 2},
        {"12", 0},                          // the next piece may go on with it
        {"12.", 0},
        {"1e", 0},
        {"1e-", 0},
        {"", 0},
        {"- ", 0},
        {". ", 0},
        {"-. ", 0},
        {"x ", 0},
        {"inf ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        const char* const end = c.text + std::strlen(c.text);
        double closed = -1.0;
        const char* const stop = read_closed_number(c.text, end, &closed);
        if (c.used == 0) {
            EXPECT_EQ(nullptr, stop);
            continue;
        }
        ASSERT_NE(nullptr, stop);
        EXPECT_EQ(c.used, static_cast<std::size_t>(stop - c.text));
        const char* wholeStop = nullptr;
        const double whole = read_number(c.text, end, &wholeStop);
        EXPECT_EQ(bits_of(whole), bits_of(closed));
        EXPECT_EQ(wholeStop, stop);
    }
}

TEST(Number, EntireNumberUsesTheWholeToken)
{
    const std::string yes[] = {"1", "-2.5", "1e5", "\t3"};
    const std::string no[] = {"1\n", "1,2", "1\t2", "x", "", "1e", "0x1"};
    for (const std::string& t : yes) EXPECT_TRUE(is_entire_number(t.data(), t.data() + t.size())) << t;
    for (const std::string& t : no) EXPECT_FALSE(is_entire_number(t.data(), t.data() + t.size())) << t;
}

// Read only within the bounds given: nothing past end is looked at.
TEST(Number, StopsAtTheEndGiven)
{
    const char text[] = "12345";
    const char* stop = nullptr;
    EXPECT_EQ(12.0, read_number(text, text + 2, &stop));
    EXPECT_EQ(text + 2, stop);
}

}  // namespace
