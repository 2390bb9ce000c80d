// decimal/e_format_test.cpp: "%e" fields against std::to_chars, the bytes the
// exchange file has always held.
#include "decimal/e_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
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
    // Beyond the exact range: std::to_chars itself.
    {1e-17, "1.000000e-17"},
    {1e300, "1.000000e+300"},
    {std::numeric_limits<double>::max(), "1.797693e+308"},
    {std::numeric_limits<double>::denorm_min(), "4.940656e-324"},
    {-std::numeric_limits<double>::infinity(), "-inf"},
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
        }
    }
}

// The exponent takes a third digit from 100 on, in both directions: fields
// on either side of 99 and 100, and roundings that carry across them.
TEST(EFormat, TwoAndThreeExponentDigits)
{
    const FieldCase cases[] = {
        {1e99, "1.000000e+99"},
        {9.999999e99, "9.999999e+99"},
        {1e100, "1.000000e+100"},
        {1.5e100, "1.500000e+100"},
        {9.9999999e99, "1.000000e+100"},  // carries into the third digit
        {9.9999999e98, "1.000000e+99"},
        {1e-99, "1.000000e-99"},
        {1.5e-99, "1.500000e-99"},
        {1e-100, "1.000000e-100"},
        {9.999999e-100, "9.999999e-100"},
        {9.9999999e-100, "1.000000e-99"},  // carries back to two digits
        {-1e100, "-1.000000e+100"},
        {-1e-100, "-1.000000e-100"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, field(c.value));
        EXPECT_EQ(reference(c.value), field(c.value));
    }
}

}  // namespace
