// geom/portable_math_test.cpp: the kernel's own transcendental functions
// against correctly rounded references, at the arguments where a poor
// reduction shows (near multiples of pi/2, and the stored constants).
#include "geom/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Distance in units in the last place; signed zeros count as equal.
std::int64_t ulps(double a, double b)
{
    // Settles +0.0 against -0.0, and equal infinities, before any bits are looked at.
    if (a == b) return 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    // Negative doubles carry the sign bit, so their integer order runs backwards. Subtracting from
    // INT64_MIN puts both signs on one rising scale: -0.0 maps to 0 and the smallest negative
    // subnormal to -1, next to +0.0, so a plain difference counts the steps between two values.
    if (x < 0) x = INT64_MIN - x;
    if (y < 0) y = INT64_MIN - y;
    return x > y ? x - y : y - x;
}

struct TrigCase {
    double x, sin, cos, tan;
};
struct Atan2Case {
    double y, x, atan2;
};
struct AcosCase {
    double x, acos;
};
struct HypotCase {
    double x, y, hypot;
};

// References carry 17 significant digits, enough to name one double, and belong to the double
// stored in x, not to the multiple of pi/2 it approximates; hence cos of the second row is 6.1e-17
// and not 0. A negative angle checks the quadrant mask: -2.0944 reduces with n = -1, and -1 & 3 is
// 3, so its sine is -kernel_cos(-0.5236) = -0.866.
const TrigCase trigCases[] = {
    {0.5, 0.47942553860420301, 0.87758256189037276, 0.54630248984379048},
    {1.5707963267948966, 1, 6.123233995736766e-17, 16331239353195370},
    {3.1415926999999999, -4.6410206666284821e-08, -0.99999999999999889, 4.6410206666284874e-08},
    {3.1415926535897931, 1.2246467991473532e-16, -1, -1.2246467991473532e-16},
    {4.7123889803846897, -1, -1.8369701987210297e-16, 5443746451065123},
    {6.2831853000000004, -7.1795860596832236e-09, 1, -7.1795860596832236e-09},
    {6.2831853071795862, -2.4492935982947064e-16, 1, -2.4492935982947064e-16},
    {0.78539816339744828, 0.70710678118654746, 0.70710678118654757, 0.99999999999999989},
    {2.3561944901923448, 0.70710678118654757, -0.70710678118654746, -1.0000000000000002},
    {1.0000000000000001e-09, 1.0000000000000001e-09, 1, 1.0000000000000001e-09},
    {12.566370600000001, -1.4359172119366447e-08, 0.99999999999999989, -1.4359172119366449e-08},
    {-2.0943951023931953, -0.86602540378443871, -0.49999999999999978, 1.7320508075688783},
    {7.8539816339744828, 1, 3.0616169978683831e-16, 3266247870639074},
    {2.3561944633974483, 0.70710680013340033, -0.70710676223969415, -1.0000000535897946},
};
// Rows give y first, as the call does. The 1e-300 rows have exponents more than 60 apart, so the
// quotient is never formed; the zero rows return before that test.
const Atan2Case atan2Cases[] = {
    {1, 1, 0.78539816339744828},
    {-1, -1e-300, -1.5707963267948966},
    {5, 0, 1.5707963267948966},
    {-2, -7, -2.8632929945846817},
    {9.9999999999999998e-13, 1, 9.9999999999999998e-13},
    {0.29999999999999999, -4, 3.0667328058790262},
    {-0.0, 1, -0.0},
    {0.0, -0.0, 3.1415926535897931},
    {-0.0, -1, -3.1415926535897931},
    {3, 1e-300, 1.5707963267948966},
};
// Near -1, forming 1 - x * x would cancel most digits, which the -0.99999999999 row would show.
const AcosCase acosCases[] = {
    {0.625, 0.89566479385786502},
    {0.9375, 0.35542120169022351},
    {0.60416666666666663, 0.92207664845431858},
    {0.84722222222222221, 0.56006191269182515},
    {0.98684210526315785, 0.16239982416924867},
    {-0.99999999999, 3.141588181453653},
    {1, 0},
    {-1, 3.1415926535897931},
    {0, 1.5707963267948966},
};
// Squaring 1e300 would overflow and squaring 1e-300 would underflow to 0; dividing by the larger
// magnitude first avoids both. The zero row must return before that division, which would be 0/0.
const HypotCase hypotCases[] = {
    {3, 4, 5},
    {1.0000000000000001e+300, 1.0000000000000001e+300, 1.4142135623730952e+300},
    {1e-300, 3.0000000000000002e-300, 3.1622776601683799e-300},
    {0.0, -0.0, 0},
    {5, 9.9999999999999995e-21, 5},
    {-7.25, 0.5, 7.2672209268743169},
};

TEST(PortableMath, TrigonometryWithinAnUlp)
{
    for (const TrigCase& c : trigCases) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << c.x);
        EXPECT_LE(ulps(c.sin, portable_sin(c.x)), 1);
        EXPECT_LE(ulps(c.cos, portable_cos(c.x)), 1);
        // One ulp more than above, since the quotient inherits the errors of both sine and cosine
        // and adds its own rounding.
        EXPECT_LE(ulps(c.tan, portable_tan(c.x)), 2);
    }
}

TEST(PortableMath, InverseFunctionsAndHypot)
{
    for (const Atan2Case& c : atan2Cases) {
        SCOPED_TRACE(testing::Message() << c.y << ", " << c.x);
        EXPECT_LE(ulps(c.atan2, portable_atan2(c.y, c.x)), 1);
        // ulps() takes -0.0 and +0.0 as equal, so the sign of a zero result needs its own check.
        EXPECT_EQ(std::signbit(c.atan2), std::signbit(portable_atan2(c.y, c.x)));
    }
    for (const AcosCase& c : acosCases) EXPECT_LE(ulps(c.acos, portable_acos(c.x)), 2) << c.x;
    for (const HypotCase& c : hypotCases) EXPECT_LE(ulps(c.hypot, portable_hypot(c.x, c.y)), 2) << c.x;
}

TEST(PortableMath, NonFiniteArguments)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(portable_sin(inf)));
    EXPECT_TRUE(std::isnan(portable_cos(nan)));
    EXPECT_TRUE(std::isnan(portable_acos(1.0000001)));
    EXPECT_TRUE(std::isnan(portable_atan2(nan, 1)));
    // An infinite argument wins over a NaN, so portable_hypot has to test for infinity first.
    EXPECT_EQ(inf, portable_hypot(nan, -inf));
    EXPECT_DOUBLE_EQ(3 * 3.1415926535897931 / 4, portable_atan2(inf, -inf));
    EXPECT_DOUBLE_EQ(-3.1415926535897931, portable_atan2(-1, -inf));
}

}  // namespace
