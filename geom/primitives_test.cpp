// geom/primitives_test.cpp: boundaries and degenerate inputs of the primitives.
#include "geom/geom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geom/elements.h"

namespace {

class Primitives : public ::testing::Test {
protected:
    void SetUp() override { reset_elements(); }
};

struct SnapCase {
    double tolerance, x, expected;
};
const SnapCase snapCases[] = {
    {0.0009, 0.0009, 0.0},     // equal to the tolerance: snaps
    {0.0009, -0.0009, 0.0},    // on both sides
    {0.0009, -0.001, -0.001},  // beyond it: kept, sign and all
    {0.09, 0.05, 0.0},         // scale 100: the tolerance scales too
    {0.0, 1e-300, 1e-300},     // tolerance 0: only an exact 0 snaps
};

TEST_F(Primitives, SnapZeroBoundaries)
{
    for (const SnapCase& c : snapCases) {
        SCOPED_TRACE(testing::Message() << "tol " << c.tolerance << " x " << c.x);
        coordTolerance = c.tolerance;
        EXPECT_EQ(c.expected, snap_zero(c.x));
    }
}

struct DistanceCase {
    double tolerance, x2, y2, expected;
};
const DistanceCase distanceCases[] = {
    {0.0009, 0.02, 0.0, 0.0},  // squared distance 0.0004 is compared, not 0.02
    {0.0009, 0.03, 0.0, 0.0},  // 0.0009 squared-equals the tolerance: still 0
    {0.0009, 0.04, 0.0, 0.04},
    {0.0009, 3.0, 4.0, 5.0},
    {0.0, 1e-10, 0.0, 1e-10},  // tolerance 0: only identical points are 0
};

TEST_F(Primitives, PointDistanceComparesTheSquare)
{
    for (const DistanceCase& c : distanceCases) {
        SCOPED_TRACE(testing::Message() << "to " << c.x2 << "," << c.y2);
        coordTolerance = c.tolerance;
        EXPECT_DOUBLE_EQ(c.expected, point_distance(0.0, 0.0, c.x2, c.y2));
    }
}

TEST_F(Primitives, CircleGapSignsAndSnaps)
{
    const ArcRecord circle = {0.0, 0.0, 5.0, 0.0, storedFullCircleEnd};
    EXPECT_DOUBLE_EQ(5.0, circle_gap({10.0, 0.0}, circle));
    EXPECT_EQ(0.0, circle_gap({5.0005, 0.0}, circle));
    EXPECT_DOUBLE_EQ(-5.0, circle_gap({0.0, 0.0}, circle));
    EXPECT_DOUBLE_EQ(-1.0, circle_gap({4.0, 0.0}, circle));
}

// The side of a circle and the test for a point on it, told from the
// squared distance where it is clear of the tolerance, are circle_gap's:
// points a hair either side of the gaps +-coordTolerance, and of the centre
// within the squared-distance snap, far out and near, at tolerances of 0,
// the base, a large one and a negative one (a scale below 0).
TEST_F(Primitives, CircleSideAsTheGapTells)
{
    std::mt19937_64 random(37);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double tolerances[] = {0.0, baseCoordTolerance, 0.9, -0.0009};
    for (int n = 0; n < 200000; ++n) {
        coordTolerance = tolerances[n % 4];
        const double far = std::pow(10.0, 14.0 * unit(random) - 4.0);
        const double r = std::pow(10.0, 10.0 * unit(random) - 4.0);
        const ArcRecord arc = {far * (2.0 * unit(random) - 1.0), far * (2.0 * unit(random) - 1.0), r, 0.0,
                               storedFullCircleEnd};
        const double hair = std::pow(10.0, -18.0 * unit(random)) * (unit(random) < 0.5 ? -1.0 : 1.0);
        const double edge = n % 3 == 0 ? -coordTolerance : n % 3 == 1 ? coordTolerance : 0.0;
        double reach = r + edge + hair * (r + std::fabs(edge));
        if (n % 11 == 0) reach = std::sqrt(std::fabs(coordTolerance)) * (1.0 + hair);  // the snap at the centre
        const double a = 6.283185307179586 * unit(random);
        const Point p = {arc.cx + reach * std::cos(a), arc.cy + reach * std::sin(a)};
        ASSERT_EQ(unit_sign(circle_gap(p, arc)), circle_side(p, arc)) << n;
        ASSERT_EQ(circle_gap(p, arc) == 0.0, on_circle(p, arc)) << n;
    }
}

struct AngleCase {
    double dx, dy, expected;
};
const AngleCase angleCases[] = {
    {0.0005, 0.0003, 0.0},                          // |dx| + |dy| = 0.0008 < tolerance
    {0.0006, 0.0006, 0.78539816339744828},        // sum 0.0012 counts, distance does not
    {0.0, -1.0, -1.5707963267948966 + 6.2831853}, // straight down, wrapped by 6.2831853
    {-1.0, 0.0, 3.1415926535897931},             // straight left: pi exactly
    {1.0, -1e-12, -1e-12 + 6.2831853},              // just below +x stays below the wrap
    {1.0, 0.0, 0.0},
};

TEST_F(Primitives, AngleToWrapsWithTheStoredConstant)
{
    for (const AngleCase& c : angleCases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        EXPECT_EQ(c.expected, angle_to(1.0, 2.0, 1.0 + c.dx, 2.0 + c.dy));
    }
    EXPECT_NEAR(4.712388973, angle_to(0, 0, 0, -1), 1e-9);
    // |dx| + |dy| exactly the tolerance: a direction, not coincident points.
    EXPECT_NEAR(1.5707963267948966, angle_to(0, 0, 0, 0.0009), 1e-15);
    EXPECT_EQ(0.0, angle_to(0, 0, 0, 0.00089));
}

TEST_F(Primitives, UnitSignAndCcwOrder)
{
    EXPECT_EQ(1.0, unit_sign(0.0));
    EXPECT_EQ(1.0, unit_sign(-0.0));
    EXPECT_EQ(-1.0, unit_sign(-2.5));
    EXPECT_EQ(1.0, unit_sign(1e-300));

    struct {
        double a, b, c;
        int expected;
    } const orders[] = {
        {0, 1, 2, 1}, {1, 2, 0, 1}, {2, 0, 1, 1},  // b on the sweep from a to c
        {0, 2, 1, 0}, {1, 0, 2, 0}, {2, 1, 0, 0},  // b beyond c
        {5, 1, 2, 1}, {1, 1, 0, 1}, {3, 3, 3, 1},  // ties count as on the sweep
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(testing::Message() << o.a << " " << o.b << " " << o.c);
        EXPECT_EQ(o.expected, ccw_order(o.a, o.b, o.c));
    }
}

LineRecord normalized(double x1, double y1, double x2, double y2)
{
    LineRecord line = {x1, y1, x2, y2, 0, 0, 0, 0, 0, 0};
    normalize_line(line);
    return line;
}

struct NormalCase {
    const char* what;
    double fine;
    double x1, y1, x2, y2;
    double nx, ny, dist;
    double bound;
};
const double h = std::sqrt(0.5);
const NormalCase normalCases[] = {
    {"general, origin side", 1e-6, 0, 1, 1, 2, -h, h, h, 1e-12},
    {"reversed: same normal", 1e-6, 1, 2, 0, 1, -h, h, h, 2e-8},
    {"near vertical, x1 < 0", 1e-6, -3, 0, -3, 5, -1, 0, 3, 0},
    {"near horizontal, y1 < 0", 1e-6, 4, -2, 0, -2, 0, -1, 2, 0},
    {"on the y axis, upwards", 1e-6, 0, 0, 0, 5, 1, 0, 0, 0},
    {"on the y axis, downwards", 1e-6, 0, 5, 0, 0, 1, 0, 0, 0},
    {"through the origin: quarter turn", 1e-6, 0, 0, 1, 1, -0.70710676, 0.70710680, 0, 1e-8},
    {"through the origin, reversed", 1e-6, 0, 0, -1, -1, 0.70710676, -0.70710681, 0, 1e-8},
    {"coincident end points", 1e-6, 2, 3, 2, 3, 0, 1, 3, 0},
    {"scale 1000 takes it as vertical", 0.001, 1, 0, 1.0005, 1, 1, 0, 1, 0},
    {"tolerance 0: general case", 0.0, 3, 0, 3, 5, 1, 0, 3, 1e-12},
};

TEST_F(Primitives, NormalizeLineNormalForm)
{
    for (const NormalCase& c : normalCases) {
        SCOPED_TRACE(c.what);
        fineTolerance = c.fine;
        if (c.fine == 0.0) coordTolerance = 0.0;
        const LineRecord line = normalized(c.x1, c.y1, c.x2, c.y2);
        EXPECT_NEAR(c.nx, line.nx, c.bound);
        EXPECT_NEAR(c.ny, line.ny, c.bound);
        EXPECT_NEAR(c.dist, line.dist, c.bound);
        EXPECT_GE(line.dist, 0.0);
    }
}

TEST_F(Primitives, NormalizeLineDirection)
{
    EXPECT_NEAR(0.78539816339744828, normalized(0, 1, 1, 2).dirAngle, 1e-15);
    EXPECT_EQ(0.0, normalized(2, 3, 2, 3).dirAngle);
    EXPECT_NEAR(4.7123890, normalized(5, 20, 5, -20).dirAngle, 1e-7);
}

TEST_F(Primitives, FootAndPointToward)
{
    const Point foot = foot_on_line({0, 0}, normalized(0, 1, 1, 2));
    EXPECT_NEAR(-0.5, foot.x, 1e-12);
    EXPECT_NEAR(0.5, foot.y, 1e-12);

    const ArcRecord circle = {0, 0, 5, 0, storedFullCircleEnd};
    const Point up = point_toward({0, 10}, circle);
    EXPECT_NEAR(0.0, up.x, 1e-12);
    EXPECT_NEAR(5.0, up.y, 1e-12);
    const Point centre = point_toward({0, 0}, circle);
    EXPECT_EQ(5.0, centre.x);
    EXPECT_EQ(0.0, centre.y);
}

}  // namespace

// The stored form's error bound must hold, rounding and all, wherever the
// tests take the stored residue for the drawn one: a bound too small lets a
// stored line decide what the line as drawn decides otherwise. Lines of
// every kind the stored form treats apart, long and far out, at three
// layer scales; points along each line, at its far end and off it.
enum class LineKind { General, Wrapped, ThroughOrigin, NearAxis, SnappedThenRescaled, OnAxis };
const LineKind lineKinds[] = {LineKind::General,  LineKind::Wrapped,
                              LineKind::ThroughOrigin, LineKind::NearAxis,
                              LineKind::SnappedThenRescaled, LineKind::OnAxis};

TEST_F(Primitives, StoredLineErrorBoundsTheDrawnResidue)
{
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double pi = std::acos(-1.0);
    for (const LineKind kind : lineKinds)
        for (const double scale : {1e-3, 1.0, 1e3})
            for (int n = 0; n < 400; ++n) {
                fineTolerance = baseFineTolerance * scale;
                coordTolerance = baseCoordTolerance * scale;
                const double length = std::pow(10.0, 1.0 + 6.0 * unit(random));
                const double far = std::pow(10.0, 7.0 * unit(random));
                double a = 2.0 * pi * unit(random);
                if (kind == LineKind::Wrapped) a = pi * (1.0 + unit(random));
                const double axis = pi / 2.0 * std::floor(4.0 * unit(random));
                const double x1 = kind == LineKind::ThroughOrigin ? 0.0 : far * (2.0 * unit(random) - 1.0);
                const double y1 = kind == LineKind::ThroughOrigin ? 0.0 : far * (2.0 * unit(random) - 1.0);
                double fine = fineTolerance;
                if (kind == LineKind::NearAxis || kind == LineKind::SnappedThenRescaled) {
                    if (kind == LineKind::SnappedThenRescaled) fine = 1e3 * fineTolerance;
                    a = axis + 0.9 * fine * (2.0 * unit(random) - 1.0);
                }
                double x2 = x1 + length * std::cos(a);
                double y2 = y1 + length * std::sin(a);
                if (kind == LineKind::OnAxis) {
                    x2 = std::fmod(axis, pi) == 0.0 ? x1 + length * std::cos(axis) : x1;
                    y2 = std::fmod(axis, pi) == 0.0 ? y1 : y1 + length * std::sin(axis);
                }
                const double read = fineTolerance;
                fineTolerance = fine;  // the tolerance in force when the line was read
                const LineRecord line = normalized(x1, y1, x2, y2);
                fineTolerance = read;
                const double off = coordTolerance * (2.0 * unit(random) - 1.0);
                const double t = 1.2 * unit(random) - 0.1;
                const Point points[] = {
                    {x2, y2},
                    {x1 + t * (x2 - x1) - off * std::sin(a), y1 + t * (y2 - y1) + off * std::cos(a)},
                    {x1, y1},
                };
                for (const Point p : points) {
                    const double error = stored_line_error(p, line);
                    if (!std::isfinite(error)) continue;  // no bound claimed: the drawn line decides
                    const double apart = std::fabs(line_residue(p, line) - drawn_residue(p, line));
                    ASSERT_LE(apart, error) << static_cast<int>(kind) << " scale " << scale << ": " << x1 << " " << y1
                                            << " " << x2 << " " << y2 << " at " << p.x << " " << p.y;
                }
            }
}
