// math/portable_math_test.cpp: the kernel's own transcendental functions
// against the results GNU MPFR rounds the hard cases to (a table computed
// offline, so that the Windows build checks the same bits under Wine), with
// the accurate path both as the ordinary calls reach it and forced.
#include "math/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/data/portable_math_cases.h"
#include "math/portable_math_detail.h"

namespace {

// Bit for bit: the sign of a zero counts, any NaN matches any NaN.
bool same(double a, double b)
{
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

double call(const std::string& f, double a, double b, bool accurate)
{
    namespace d = portable_math_detail;
    if (f == "sin") return accurate ? d::sin_accurate(a) : portable_sin(a);
    if (f == "cos") return accurate ? d::cos_accurate(a) : portable_cos(a);
    if (f == "tan") return accurate ? d::tan_accurate(a) : portable_tan(a);
    if (f == "acos") return accurate ? d::acos_accurate(a) : portable_acos(a);
    if (f == "atan2") return accurate ? d::atan2_accurate(a, b) : portable_atan2(a, b);
    if (f == "hypot") return accurate ? d::hypot_accurate(a, b) : portable_hypot(a, b);
    ADD_FAILURE() << "no function " << f;
    return 0;
}

TEST(PortableMath, HardCasesAsMpfrRoundsThem)
{
    for (const portable_math_cases::Case& c : portable_math_cases::cases) {
        for (bool accurate : {false, true}) {
            const double got = call(c.function, c.a, c.b, accurate);
            EXPECT_TRUE(same(got, c.below) || same(got, c.above))
                << (accurate ? "accurate " : "") << c.function << std::hexfloat << "(" << c.a << ", " << c.b
                << ") = " << got << ", expected " << c.below;
        }
    }
}

// Counts what the instrument sees while it lives.
class Fallbacks {
public:
    Fallbacks()
    {
        counts = {};
        portable_math_detail::instrument = note;
    }
    ~Fallbacks() { portable_math_detail::instrument = nullptr; }
    unsigned long past_fast() const { return counts.stage1; }
    unsigned long past_double_double() const { return counts.stage2; }

private:
    struct Counts {
        unsigned long stage1, stage2;
    };
    static Counts counts;
    static void note(const portable_math_detail::Fallback& f) { ++(f.stage == 1 ? counts.stage1 : counts.stage2); }
};
Fallbacks::Counts Fallbacks::counts;

// The arguments where the series' second term is about half an ulp give
// results within 2^-106 of a midpoint: neither the fast path nor the
// double-double one can decide them, and the accurate path must run (and,
// above, be right).
TEST(PortableMath, NearMidpointsTakeTheAccuratePath)
{
    struct Near {
        const char* function;
        double a, b;
        unsigned long pastFast;
    };
    const Near nearMidpoints[] = {
        {"sin", 0x1.7137449123ef6p-26, 0, 1},
        {"tan", 0x1.250bfe1b082f5p-26, 0, 1},
        {"cos", 0x1.6a09e667f3bcdp-27, 0, 1},
        {"cos", 0x1.6a09e667f3b9fp-27, 0, 1},  // cos x just below 1, where the gap below is half as wide
        {"atan2", 0x1.250bfe1b082f5p-26, 1, 1},
        {"hypot", 0x1.fffffffff8aa3p+52, 0x1.754ee564ccp+40, 1},  // an exact midpoint
    };
    for (const Near& n : nearMidpoints) {
        const Fallbacks seen;
        call(n.function, n.a, n.b, false);
        EXPECT_EQ(n.pastFast, seen.past_fast()) << n.function;
        EXPECT_EQ(1u, seen.past_double_double()) << n.function;
    }
    // and ordinary arguments stop at the fast path
    const Fallbacks seen;
    portable_sin(0.5);
    portable_cos(2.5);
    portable_tan(4.0);
    portable_sin_cos_tan(1.25);
    portable_sin_cos(1.25);
    portable_acos(0.3);
    portable_atan2(1, 3);
    portable_hypot(1, 3);
    EXPECT_EQ(0u, seen.past_fast());
    EXPECT_EQ(0u, seen.past_double_double());
}

// The fast paths against the accurate ones, forced, on what the constructions
// pass them: vectors between points of a drawing (10^-2 to 10^6 from the
// origin, either sign), their directions and lengths, the angles of arcs
// over a full turn and a little beyond, the cosines of angles between
// vectors. Under every build, Wine's included, where no MPFR runs: a fast
// path whose arithmetic or rounding test goes wrong on a platform shows here.
TEST(PortableMath, FastPathsAgreeWithTheAccurateOnDrawnArguments)
{
    namespace d = portable_math_detail;
    unsigned s = 2024;
    auto unit = [&s] {
        s = s * 1103515245u + 12345u;
        return static_cast<double>(s >> 8) / 16777216.0 + static_cast<double>(s & 0xffu) * 0x1p-32;
    };
    auto coordinate = [&unit] {
        const double v = std::exp2(std::log2(1e-2) + unit() * std::log2(1e8));
        return unit() < 0.5 ? -v : v;
    };
    for (int i = 0; i < 3000; ++i) {
        const double dx = coordinate() - coordinate();
        const double dy = coordinate() - coordinate();
        const double angle = (unit() * 2.2 - 0.1) * 6.2831853;
        const double cosine = unit() * 2 - 1;
        SCOPED_TRACE(testing::Message() << std::hexfloat << dx << " " << dy << " " << angle << " " << cosine);
        EXPECT_TRUE(same(d::atan2_accurate(dy, dx), portable_atan2(dy, dx)));
        EXPECT_TRUE(same(d::hypot_accurate(dx, dy), portable_hypot(dx, dy)));
        EXPECT_TRUE(same(d::acos_accurate(cosine), portable_acos(cosine)));
        const SinCos w = portable_sin_cos(angle);
        const SinCosTan v = portable_sin_cos_tan(angle);
        EXPECT_TRUE(same(d::sin_accurate(angle), w.sin));
        EXPECT_TRUE(same(d::cos_accurate(angle), w.cos));
        EXPECT_TRUE(same(d::tan_accurate(angle), v.tan));
    }
}

// The three of one angle from the shared reduction, and the sine and cosine
// alone, are the functions' own results: at the hard cases of each, near the
// multiples of pi/2, over the angles a line can have, and beyond them on both
// sides, where the sums and differences of angles fall.
TEST(PortableMath, SinCosTanOfOneAngle)
{
    std::vector<double> angles;
    for (const portable_math_cases::Case& c : portable_math_cases::cases) {
        const std::string f = c.function;
        if (f == "sin" || f == "cos" || f == "tan") angles.push_back(c.a);
    }
    for (int i = 0; i < 5000; ++i) angles.push_back(i * 0.0012566370614359172 + i * 1e-9);
    for (int i = 1; i <= 2000; ++i) angles.push_back(-i * 0.0094247779607693795 - i * 1e-9);
    for (int i = 0; i < 2000; ++i) angles.push_back(6.2831853 + i * 0.0047123889803846897);
    for (double x : angles) {
        const SinCosTan v = portable_sin_cos_tan(x);
        const SinCos w = portable_sin_cos(x);
        SCOPED_TRACE(testing::Message() << std::hexfloat << x);
        EXPECT_TRUE(same(portable_sin(x), v.sin));
        EXPECT_TRUE(same(portable_cos(x), v.cos));
        EXPECT_TRUE(same(portable_tan(x), v.tan));
        EXPECT_TRUE(same(portable_sin(x), w.sin));
        EXPECT_TRUE(same(portable_cos(x), w.cos));
    }
}

// Correct rounding is symmetric where the functions are: a sign mishandled
// in a reduction or an octant shows here on arguments no table lists.
TEST(PortableMath, SymmetriesOnAGrid)
{
    for (int i = 1; i <= 2000; ++i) {
        const double x = i * 0.0079 + i * 1e-7;
        SCOPED_TRACE(testing::Message() << std::hexfloat << x);
        EXPECT_TRUE(same(-portable_sin(x), portable_sin(-x)));
        EXPECT_TRUE(same(portable_cos(x), portable_cos(-x)));
        EXPECT_TRUE(same(-portable_tan(x), portable_tan(-x)));
        const double y = 1.0 / i;
        EXPECT_TRUE(same(-portable_atan2(y, x), portable_atan2(-y, x)));
        EXPECT_TRUE(same(portable_hypot(x, y), portable_hypot(-y, x)));
        const double c = (i - 1000) / 1000.5;
        // acos(-c) = pi - acos(c) exactly only in the reals; check the sum
        // within an ulp of pi
        EXPECT_NEAR(portable_acos(c) + portable_acos(-c), 3.141592653589793, 4.5e-16);
    }
}

TEST(PortableMath, NonFiniteArguments)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(portable_sin(inf)));
    EXPECT_TRUE(std::isnan(portable_cos(-inf)));
    EXPECT_TRUE(std::isnan(portable_tan(nan)));
    EXPECT_TRUE(std::isnan(portable_acos(1.0000000000000002)));
    EXPECT_TRUE(std::isnan(portable_acos(-inf)));
    EXPECT_TRUE(std::isnan(portable_atan2(nan, 1)));
    EXPECT_TRUE(std::isnan(portable_hypot(nan, 1)));
    EXPECT_EQ(inf, portable_hypot(nan, -inf));
    EXPECT_EQ(inf, portable_hypot(1.7976931348623157e308, 1.7976931348623157e308));
}

}  // namespace
