// decimal/e_format_test.cpp: "%e" fields against std::to_chars, the bytes the
// exchange file has always held, and the values they show against
// std::from_chars of those bytes.
#include "decimal/e_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "math/bits.h"

namespace {

std::string field(double v)
{
    char buf[eFieldSize];
    return std::string(buf, format_e(buf, v));
}

std::string general_field(double v)
{
    char buf[eFieldSize];
    return std::string(buf, format_e_exactly(buf, v));
}

std::string reference(double v)
{
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6).ptr);
}

struct FieldCase {
    double value;
    const char* text;
};
const FieldCase fieldCases[] = {
    {5.0, "5.000000e+00"},
    {179.9999973, "1.800000e+02"},  // the typical arc's start angle
    {269.9999956, "2.700000e+02"},
    {0.0, "0.000000e+00"},
    {-0.0, "-0.000000e+00"},  // the sign of zero is kept
    {-1.2345678e-5, "-1.234568e-05"},
    {1e100, "1.000000e+100"},  // a third exponent digit only when needed
    // Exact ties of the seventh digit go to the even digit.
    {1000000.5, "1.000000e+06"},
    {1000001.5, "1.000002e+06"},
    {12345675.0, "1.234568e+07"},
    {12345665.0, "1.234566e+07"},
    {9999998.5, "9.999998e+06"},
    {9999999.5, "1.000000e+07"},  // rounding up carries into the exponent
    {0.0000152587890625, "1.525879e-05"},  // 2^-16: exact, not a tie
    // The decimal exponent at powers of ten and just below them.
    {1e7, "1.000000e+07"},
    {9999999.0, "9.999999e+06"},
    {99999995.0, "1.000000e+08"},
    {1e-5, "1.000000e-05"},
    {1e22, "1.000000e+22"},
    {1e23, "1.000000e+23"},
    // Just off a tie: settled by the exact comparison, not the scaled double.
    {180.00005, "1.800000e+02"},
    {180.00015, "1.800001e+02"},
    {0.12345675, "1.234568e-01"},
    // The exponent's digits at their boundaries.
    {1e99, "1.000000e+99"},
    {9.9999994e99, "9.999999e+99"},
    {9.9999996e99, "1.000000e+100"},
    {1e100, "1.000000e+100"},
    {1e-99, "1.000000e-99"},
    {1e-100, "1.000000e-100"},
    {9.9999996e-101, "1.000000e-100"},
    {9.9999994e-101, "9.999999e-101"},
    {1.5e100, "1.500000e+100"},
    {9.9999999e98, "1.000000e+99"},
    {1.5e-99, "1.500000e-99"},
    {9.999999e-100, "9.999999e-100"},
    {9.9999999e-100, "1.000000e-99"},  // carries back to two digits
    {-1e100, "-1.000000e+100"},
    {-1e-100, "-1.000000e-100"},
    // The binades at the ends of the short way (2^-49 and 2^90) and just
    // beyond them; the ends of the exponents that one scaling reaches (-16
    // to 28), a rounding carried past them, and the first exponents beyond.
    {0x1p-49, "1.776357e-15"},
    {0x1.fffffffffffffp-50, "1.776357e-15"},
    {0x1.fffffffffffffp90, "2.475880e+27"},
    {0x1p91, "2.475880e+27"},
    {1e-16, "1.000000e-16"},
    {9.9999994e-17, "9.999999e-17"},
    {9.9999996e-17, "1.000000e-16"},
    {9.9999994e28, "9.999999e+28"},
    {9.9999996e28, "1.000000e+29"},
    {1.2345675e29, "1.234568e+29"},
    {-9.9999996e28, "-1.000000e+29"},
    // Beyond the range of one scaling: integer arithmetic throughout.
    {1e-17, "1.000000e-17"},
    {2.5e-300, "2.500000e-300"},
    {std::numeric_limits<double>::min(), "2.225074e-308"},
    {-5e-324 * 3, "-1.482197e-323"},
    {1e300, "1.000000e+300"},
    {std::numeric_limits<double>::max(), "1.797693e+308"},
    {std::numeric_limits<double>::denorm_min(), "4.940656e-324"},
    {-std::numeric_limits<double>::infinity(), "-inf"},
    {std::numeric_limits<double>::infinity(), "inf"},
};

TEST(EFormat, FieldsOfNamedValues)
{
    for (const FieldCase& c : fieldCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, field(c.value));
        EXPECT_EQ(reference(c.value), field(c.value));
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(reference(nan), field(nan));
    EXPECT_EQ(reference(-nan), field(-nan));
}

// What std::from_chars reads back from std::to_chars' field.
double read_back(double v)
{
    const std::string text = reference(v);
    double r = 0;
    std::from_chars(text.data(), text.data() + text.size(), r, std::chars_format::scientific);
    return r;
}

#if defined(__MINGW32__) && !defined(__x86_64__)
constexpr bool fromCharsRounds = false;
#else
constexpr bool fromCharsRounds = true;
#endif

bool same_bits(double a, double b)
{
    if (std::isnan(a) && std::isnan(b)) return true;
    return bits_of(a) == bits_of(b);
}

TEST(EFormat, PrintedValuesOfNamedValues)
{
    for (const FieldCase& c : fieldCases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(same_bits(read_back(c.value), printed_value(c.value)))
            << std::hexfloat << printed_value(c.value) << " instead of " << read_back(c.value);
    }
    // Angles as the constructions compare them, tiny ones included.
    EXPECT_EQ(180.0, printed_value(179.9999973));
    EXPECT_EQ(360.0, printed_value(359.99999999));
    EXPECT_EQ(1.234568e-30, printed_value(1.2345678e-30));
    EXPECT_EQ(std::numeric_limits<double>::denorm_min(), printed_value(std::numeric_limits<double>::denorm_min()));
    EXPECT_TRUE(std::isnan(printed_value(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(-std::numeric_limits<double>::infinity(), printed_value(-std::numeric_limits<double>::infinity()));
}

// Random bit patterns, and patterns made to fall into the exact range or to
// be small integers scaled by powers of two; fuzz/e_format_fuzz.cpp does the
// same at length, with each value's neighbours too.
TEST(EFormat, SameBytesAsToCharsForRandomBitPatterns)
{
    std::mt19937_64 random(20261220);
    for (int i = 0; i < 300000; ++i) {
        const std::uint64_t bits = random();
        const std::uint64_t exponent = 1023 - 70 + (bits >> 52) % 210;  // about 1e-21 to 1e42
        const double values[] = {
            from_bits(bits),
            from_bits((bits & 0x800FFFFFFFFFFFFFull) | (exponent << 52)),
            std::ldexp(static_cast<double>((bits & 0xFFFFFFF) | 1), static_cast<int>(bits >> 58) - 40),
        };
        for (double v : values) {
            const std::string expected = reference(v);
            const std::string got = field(v);
            if (expected != got) {
                ADD_FAILURE() << std::hexfloat << v << ": " << got << " instead of " << expected;
                return;
            }
            if (i % 8 != 0) continue;
            // The double a field shows prints as that field again, and it is
            // the one std::from_chars reads (where from_chars is correctly
            // rounded: the 32-bit MinGW run-time's is not).
            const double back = printed_value(v);
            if (field(back) != got) {
                ADD_FAILURE() << std::hexfloat << v << " reads back as " << back << ", printed " << field(back);
                return;
            }
            if (fromCharsRounds && !same_bits(read_back(v), back)) {
                ADD_FAILURE() << std::hexfloat << v << " reads back as " << back << " instead of " << read_back(v);
                return;
            }
        }
    }
}

// Every seven-digit integer, each the scaled value itself: its digits as
// the integer's own, written by the short way.
TEST(EFormat, EverySevenDigitsOfTheShortWay)
{
    char expected[] = "0.000000e+06";
    for (std::uint32_t q = 1000000; q < 10000000; ++q) {
        std::uint32_t rest = q;
        for (int i = 7; i >= 2; --i, rest /= 10) expected[i] = static_cast<char>('0' + rest % 10);
        expected[0] = static_cast<char>('0' + rest);
        char buf[eFieldSize];
        char* end = format_e(buf, static_cast<double>(q));
        if (std::string(buf, end) != expected) {
            ADD_FAILURE() << q << ": " << std::string(buf, end);
            return;
        }
    }
}

// The short way against the general one, and both against std::to_chars,
// where the short way has to decide: at the doubles nearest the midpoints
// between two seven-digit fields and their neighbours, near the powers of
// ten, at the ends of its range of exponents, and on random values within
// it and just beyond.
TEST(EFormat, ShortWayAsTheGeneralOneAtRoundingBorders)
{
    std::mt19937_64 random(7310);
    const auto check = [](double v) {
        for (const double w : {v, -v, std::nextafter(v, 0.0), std::nextafter(v, HUGE_VAL),
                               std::nextafter(std::nextafter(v, 0.0), 0.0),
                               std::nextafter(std::nextafter(v, HUGE_VAL), HUGE_VAL)}) {
            const std::string got = field(w);
            if (got != general_field(w) || got != reference(w)) {
                ADD_FAILURE() << std::hexfloat << w << ": " << got << ", the general way " << general_field(w)
                              << ", std::to_chars " << reference(w);
                return false;
            }
        }
        return true;
    };
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t bits = random();
        // q.5 x 10^t: the double nearest a midpoint of the seventh digit.
        const unsigned q = 1000000 + static_cast<unsigned>(bits % 9000000);
        const int t = -18 + static_cast<int>((bits >> 32) % 50);  // fields of exponents -18 to 31
        const std::string midpoint = std::to_string(q) + "5e" + std::to_string(t - 7);
        if (!check(std::strtod(midpoint.c_str(), nullptr))) return;
        // A power of ten, and a random value of the same decade.
        const std::string power = "1e" + std::to_string(t);
        if (!check(std::strtod(power.c_str(), nullptr))) return;
        const double inDecade =
            std::strtod(power.c_str(), nullptr) * (1.0 + static_cast<double>(bits >> 12) * 0x1p-52 * 9.0);
        if (!check(inDecade)) return;
    }
}

}  // namespace
