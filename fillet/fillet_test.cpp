// fillet/fillet_test.cpp: worked corners of the three constructions, from
// the elements read to the arc in degrees.
#include "fillet/fillet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "app/output.h"
#include "app/run.h"
#include "exchange/exchange_file.h"
#include "fillet/construction.h"
#include "geom/elements.h"
#include "tests/data/drawn_corners.h"
#include "tests/outcome_text.h"

namespace {

struct FilletCase {
    const char* what;
    const char* records;  // exchange-file lines: elements and the "hn" record
    double r;
    StatusCode status;
    double cx, cy, startAngle, endAngle;
    double centreBound = 1e-7, angleBound = 1e-7;
};

// Base point, side point: each case lists its indicated points in that order.
const FilletCase lineLineCases[] = {
    {"right angle, side (3, 4)", "0 0 10 0\n0 0 0 10\nhn 0 0 3 4\n", 5, Ok, 5, 5, 179.9999973, 269.9999956},
    {"right angle, corner 1", "0 0 10 0\n0 0 0 10\nhn -3 0 0 -4\n", 5, Ok, -5, -5, 0, 89.9999987},
    {"side point on the first line", "0 0 10 0\n0 0 0 10\nhn 0 0 3 0\n", 5, Ok, 5, -5, 89.9999987, 179.9999973},
    {"45 degrees, quarter-turn normal", "0 0 10 0\n0 0 10 10\nhn 0 0 8 3\n", 5, Ok, 12.0710683, 5, 134.9999965,
     269.9999956},
    {"45 degrees, lines exchanged", "0 0 10 10\n0 0 10 0\nhn 0 0 8 3\n", 5, Ok, 12.0710683, 5, 134.9999965,
     269.9999956},
    {"away from the origin", "10 20 30 20\n10 20 10 40\nhn 10 20 13 24\n", 2.5, Ok, 12.5, 22.5, 179.9999973,
     269.9999956},
    {"135 degrees", "0 0 10 0\n0 0 -10 10\nhn 0 0 -1 5\n", 5, Ok, 2.0710679, 5, 224.9999947, 269.9999956},
    {"radius 0", "0 0 10 0\n0 0 0 10\nhn 0 0 3 4\n", 0, Ok, 0, 0, 0, 0},
    {"collinear pieces, opposite directions", "0 0 10 0\n20 0 5 0\nhn 5 0 6 1\n", 5, BasePointNotAtIntersection,
     0, 0, 0, 0},
    {"parallel through one corner", "0 0 10 0\n0 0.0001 10 0.0001\nhn 5 0 6 1\n", 5,
     BasePointNotAtIntersection, 0, 0, 0, 0},
    {"infinite radius", "0 0 10 0\n0 0 0 10\nhn 0 0 3 4\n", HUGE_VAL, RadiusTooLarge, 0, 0, 0, 0},
};

#define LINE_X5 "5 -20 5 20\nci 0 0 10\n"
#define LINE_X5_REVERSED "5 20 5 -20\nci 0 0 10\n"
const FilletCase lineArcCases[] = {
    {"right, inside", LINE_X5 "hn 5 8.6602540 7 6\n", 2, Ok, 7, 3.8729833, 28.9550239, 179.9999973},
    {"right, outside", LINE_X5 "hn 5 8.6602540 7 12\n", 2, Ok, 7, 9.7467943, 179.9999973, 234.3146614},
    {"left, inside", LINE_X5 "hn 5 8.6602540 3 6\n", 2, Ok, 3, 7.4161985, 0, 67.9756862},
    {"left, outside: through 0 degrees", LINE_X5 "hn 5 8.6602540 3 12\n", 2, Ok, 3, 11.6189500, 255.5224836, 0},
    {"side point on the line", LINE_X5 "hn 5 8.6602540 5 6\n", 2, Ok, 3, 7.4161985, 0, 67.9756862},
    {"side point on the circle", LINE_X5 "hn 5 8.6602540 7 7.1414284\n", 2, Ok, 7, 9.7467943, 179.9999973,
     234.3146614},
    {"radius equal to the circle's", LINE_X5 "hn 5 8.6602540 7 6\n", 10, RadiusTooLarge, 0, 0, 0, 0},
    {"offset line misses the offset circle", LINE_X5 "hn 5 8.6602540 7 6\n", 3, RadiusTooLarge, 0, 0, 0, 0},
    {"reversed line, right inside", LINE_X5_REVERSED "hn 5 8.6602540 7 6\n", 2, Ok, 7, 3.8729833, 28.9550239,
     179.9999973, 5e-7, 3e-6},
    {"reversed line, left outside", LINE_X5_REVERSED "hn 5 8.6602540 3 12\n", 2, Ok, 3, 11.6189500, 255.5224836,
     0, 5e-7, 3e-6},
    {"offset line through the centre", "2 -20 2 20\nci 0 0 10\nhn 2 9.7979590 1 8.7979590\n", 2, Ok, 0, 8, 0,
     89.9999987},
    {"offset line touching: a larger radius fits", "14 -20 14 20\nci 0 0 10\nhn 10 0 12 3\n", 2, RadiusTooSmall, 0, 0,
     0, 0},
    {"offset line crossing", "14 -20 14 20\nci 0 0 10\nhn 10 0 12 3\n", 2.5, Ok, 11.5, 4.8989795, 203.0739147, 0},
    {"radius 0", LINE_X5 "hn 5 8.6602540 7 6\n", 0, Ok, 5, 8.6602540, 0, 0},
    {"infinite radius", LINE_X5 "hn 5 8.6602540 7 12\n", HUGE_VAL, RadiusTooLarge, 0, 0, 0, 0},
};

#define TWO_CIRCLES "ci 0 0 10\nci 15 0 10\n"
#define APART "ci 0 0 10\nci 25 0 10\nhn 10 0 12.5 3\n"
// Each row runs with the arcs in both orders: which one is first changes
// which crossing is called Q1, not the result.
const FilletCase arcArcCases[] = {
    {"outside both", TWO_CIRCLES "hn 7.5 6.6143783 7.5 9\n", 2, Ok, 7.5, 9.3674970, 231.3178087, 308.6821825},
    {"inside both", TWO_CIRCLES "hn 7.5 6.6143783 7.5 4\n", 2, Ok, 7.5, 2.7838822, 20.3641345, 159.6358628},
    {"inside the first: through 0 degrees", TWO_CIRCLES "hn 7.5 6.6143783 5 7\n", 2, Ok, 4.8333333, 6.3748638,
     327.9108109, 52.8310996},
    {"inside the second", TWO_CIRCLES "hn 7.5 6.6143783 10 7\n", 2, Ok, 10.1666667, 6.3748638, 127.1688978,
     212.0891803},
    {"offset circles touch", TWO_CIRCLES "hn 7.5 6.6143783 7.5 4\n", 2.5, RadiusTooLarge, 0, 0, 0, 0},
    {"just fits", TWO_CIRCLES "hn 7.5 6.6143783 7.5 4\n", 2.4, Ok, 7.5, 1.2288206, 9.3048244, 170.6951730},
    {"barely fits", TWO_CIRCLES "hn 7.5 6.6143783 7.5 4\n", 2.4999, Ok, 7.5, 0.0387300, 0.2958725, 179.7041249},
    {"offset radius 0", TWO_CIRCLES "hn 7.5 6.6143783 7.5 4\n", 10, RadiusTooLarge, 0, 0, 0, 0},
    {"offset circles apart", TWO_CIRCLES "hn 7.5 6.6143783 7.5 4\n", 9, RadiusTooLarge, 0, 0, 0, 0},
    {"circles apart, too small", APART, 2, RadiusTooSmall, 0, 0, 0, 0},
    {"circles apart, touching", APART, 2.5, RadiusTooSmall, 0, 0, 0, 0},
    {"circles apart, bridged", APART, 3, Ok, 12.5, 3.5707142, 195.9423653, 344.0576259},
    {"concentric", "ci 0 0 10\nci 0 0 5\nhn 10 0 12 3\n", 2, RadiusTooLarge, 0, 0, 0, 0},
    {"nearly concentric", "ci 0 0 10\nci 0.02 0 5\nhn 10 0 12 3\n", 2, RadiusTooLarge, 0, 0, 0, 0},
    {"radius 0", TWO_CIRCLES "hn 7.5 6.6143783 7.5 9\n", 0, Ok, 7.5, 6.6143783, 0, 0},
    {"infinite radius", TWO_CIRCLES "hn 7.5 6.6143783 7.5 9\n", HUGE_VAL, RadiusTooLarge, 0, 0, 0, 0},
};

void load(const std::string& records)
{
    reset_elements();
    read_exchange_text(records);
}

// The records with their first two lines exchanged.
std::string first_two_exchanged(const std::string& records)
{
    const std::size_t first = records.find('\n') + 1;
    const std::size_t second = records.find('\n', first) + 1;
    return records.substr(first, second - first) + records.substr(0, first) + records.substr(second);
}

void check(const FilletCase& c, const std::string& records)
{
    SCOPED_TRACE(c.what);
    SCOPED_TRACE(records);
    load(records);
    radius = c.r;
    const FilletArc untouched = {-1, -2, -3, -4, -5};
    resultArc = untouched;
    ASSERT_EQ(c.status, construct_fillet());
    if (c.status != Ok) {
        EXPECT_EQ(untouched.cx, resultArc.cx);  // a failed construction leaves the arc alone
        EXPECT_EQ(untouched.endAngle, resultArc.endAngle);
        return;
    }
    EXPECT_NEAR(c.cx, resultArc.cx, c.centreBound);
    EXPECT_NEAR(c.cy, resultArc.cy, c.centreBound);
    EXPECT_EQ(c.r, resultArc.r);
    EXPECT_NEAR(c.startAngle, resultArc.startAngle, c.angleBound);
    EXPECT_NEAR(c.endAngle, resultArc.endAngle, c.angleBound);
}

void check(const FilletCase& c)
{
    check(c, c.records);
}

bool two_arcs(const std::string& records)
{
    return records.compare(0, 3, "ci ") == 0 && records.compare(records.find('\n') + 1, 3, "ci ") == 0;
}

// Two arcs in both orders.
void check_both_orders(const FilletCase& c)
{
    check(c);
    if (two_arcs(c.records)) check(c, first_two_exchanged(c.records));
}

TEST(Fillet, LineLine)
{
    for (const FilletCase& c : lineLineCases) check(c);
}

TEST(Fillet, LineArc)
{
    for (const FilletCase& c : lineArcCases) check(c);
}

TEST(Fillet, ArcArc)
{
    for (const FilletCase& c : arcArcCases) check_both_orders(c);
}

// Corners where a fillet is easily confused with the other crossing's, or a
// radius that does not fit with the wrong cause. Every success is a real
// fillet: it touches both elements and sweeps less than 180 degrees towards
// the base point. Expected values are the exact geometry; the bounds cover
// the stored forms of pi.
const FilletCase hardCorners[] = {
    // Two lines.
    {"near-parallel lines, the first drawn from a far end point", "-9900 7.2 100 0\n100 0 1000 0\nhn 100 0 101 1\n",
     1, Ok, 100.00036, 1, 269.958747, 270, 1e-6, 1e-5},
    {"the same lines, the first drawn from the corner", "100 0 -9900 7.2\n100 0 1000 0\nhn 100 0 101 1\n", 1, Ok,
     100.00036, 1, 269.958747, 270, 1e-6, 1e-5},
    // The stored direction of the first line is turned by 7.2e-9 about its
    // far end point, which moves a centre this far out along the bisector.
    {"near-parallel lines, side point in the narrow angle", "-9900 7.2 100 0\n100 0 1000 0\nhn 100 0 90 0.003\n", 1,
     Ok, -2677.7781378, 1, 270, 89.958747, 0.1, 1e-5},
    {"lines 5e-7 apart in direction: the angles print equal",
     "0 0 10 10\n-7071.064276330686 -7071.0713473984961 0 0\nhn 0 0 -1 1\n", 1, BasePointNotAtIntersection, 0, 0,
     0, 0},
    {"a line shorter than the tolerance", "0 0 10 0\n0 0 0.0004 0.0004\nhn 0 0 3 4\n", 1, NotTwoElements, 0, 0, 0,
     0},
    // A line and a circle.
    {"near-tangent line: the nearer candidate rounds the other crossing",
     "-20 9.9 20 9.9\nci 0 0 10\nhn 1.4106735979665885 9.9 -0.5 10.5\n", 1, Ok, 1.4798649, 10.9, 262.2683738, 270,
     1e-6, 1e-5},
    {"rectangle reaching past the lower crossing", "5 -20 5 20\nci 0 0 10\nhn 5 8.660254037844387 7 -50\n", 2, Ok, 7,
     9.7467943, 180, 234.3146653, 1e-6, 1e-5},
    {"neither candidate rounds a corner at the base point", "-20 5 20 5\nci 0 0 10\nhn 0 -10 1 -9\n", 1,
     BasePointNotAtIntersection, 0, 0, 0, 0},
    {"line just off the circle: too small", "-20 10.5 20 10.5\nci 0 0 10\nhn 0 10 1 10.2\n", 0.2, RadiusTooSmall, 0,
     0, 0, 0},
    {"line just off the circle: fits", "-20 10.5 20 10.5\nci 0 0 10\nhn 0 10 1 10.2\n", 0.3, Ok, 1.4317821, 10.2, 90,
     262.0095541, 1e-6, 1e-5},
    // (22.2 - 14.1) / 2 rounds to 4.05, one step below R, yet 22.2 - R < 14.1 + R
    // fails by rounding: the test sits at the lower end, and larger radii fit.
    {"a radius failing by rounding at the lower end", "22.2 -20 22.2 20\nci 0 0 14.1\nhn 14.1 0 16 1\n",
     4.050000000000001, RadiusTooSmall, 0, 0, 0, 0},
    {"radius equal to the circle's, outside", LINE_X5 "hn 5 8.6602540 7 12\n", 10, Ok, 15, 13.2287566, 180,
     221.4096221, 1e-6, 1e-5},
    // Two circles.
    {"nearly touching circles: too small", "ci 0 0 10\nci 20.01 0 10\nhn 10 0 10.005 1\n", 0.004, RadiusTooSmall, 0,
     0, 0, 0},
    {"nearly touching circles: fits", "ci 0 0 10\nci 20.01 0 10\nhn 10 0 10.005 1\n", 0.006, Ok, 10.005, 0.1414602,
     180.8100485, 359.1899515, 1e-6, 1e-5},
    {"nearly concentric circles, thin ring: too small", "ci 0 0 10\nci 0.04 0 5\nhn 10 0 7 0.5\n", 2,
     RadiusTooSmall, 0, 0, 0, 0},
    {"nearly concentric circles, thin ring: fits", "ci 0 0 10\nci 0.04 0 5\nhn 10 0 7 0.5\n", 2.5, Ok, 0.02,
     7.4999733, 270.1527889, 89.8472111, 1e-6, 1e-5},
    {"nearly concentric circles, thin ring: too large", "ci 0 0 10\nci 0.04 0 5\nhn 10 0 7 0.5\n", 3,
     RadiusTooLarge, 0, 0, 0, 0},
    {"thin ring, base point on the far side: both arcs sweep over 180", "ci 0 0 10\nci 0.04 0 5\nhn -10 0 -7 0.5\n",
     2.5, BasePointNotAtIntersection, 0, 0, 0, 0},
    {"rectangle reaching past the other candidate", TWO_CIRCLES "hn 7.5 6.6143783 7.5 -1\n", 2, Ok, 7.5, 2.7838822,
     20.3641348, 159.6358652, 1e-6, 1e-5},
    {"offset circles touching from inside: a larger radius fits", "ci 0 0 10\nci 2 0 5\nhn 10 0 9 1\n", 1.5,
     RadiusTooSmall, 0, 0, 0, 0},
    {"offset circles crossing inside", "ci 0 0 10\nci 2 0 5\nhn 10 0 9 1\n", 2, Ok, 4.75, 6.4371966, 246.8676036,
     53.5764264, 1e-6, 1e-5},
    // (10 + R) - (5 + R) rounds below 5: the offset circles pass the tests
    // by rounding, and both contact points lie straight left of the centre.
    {"circles touching inside, contact points in one direction", "ci 0 0 10\nci 5 0 5\nhn 10 0 11 1\n", 0.5461,
     RadiusTooLarge, 0, 0, 0, 0},
    {"radius equal to the circle's the side point is in", TWO_CIRCLES "hn 7.5 6.6143783 10 7\n", 10, RadiusTooLarge,
     0, 0, 0, 0},
};

TEST(Fillet, HardCorners)
{
    for (const FilletCase& c : hardCorners) check_both_orders(c);
}

// Near-flat corners of two lines and near-tangent corners of a line and a
// circle, each line drawn either way, with the fillet of the exact geometry
// of the lines as drawn (tools/drawn_corners.py). The stored directions
// move such a fillet by much more than the lines, so that the base point
// sees it the long way round or outside its arc: the arc is then rebuilt
// from the lines as drawn. Each also with the base point moved within the
// tolerance to just past either end of the arc, on either side of the
// element: only the widening at that end holds its direction.
TEST(Fillet, CornersDrawnEitherWay)
{
    for (const DrawnCorner& d : drawnCorners)
        check({d.what, d.records, d.r, d.status, d.cx, d.cy, d.startAngle, d.endAngle, d.centreBound, d.angleBound});
}

// Two such corners as a host wrote them, and the records written back.
TEST(Fillet, DrawnCornersWrittenBack)
{
    struct {
        const char* records;
        double r;
        const char* written;
    } const cases[] = {
        // The base point (0, 0) is only within the tolerance of the lines:
        // seen from the centre it lies just outside the 3e-4 degrees.
        {"hs 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0\nlg0\n"
         "hn 0 0 0.6927727648614088 0.7211559444851573\n"
         "-1655.052892593436 1589.913495356933 7.211559444851573 -6.927727648614087\n"
         "-3442.0971625921384 3306.5837541600467 7.211601011087656 -6.927684379132719\n",
         0.01,
         "ci 6.927733e-03 7.211554e-03 1.000000e-02 2.261500e+02 2.261503e+02 1.000000e+00 0.000000e+00\r\nhr\r\n"},
        // The line drawn from its far end point, and from the corner.
        {"hs 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0\nlg0\n"
         "hn 0.7890496052864406 39.369656078803644 0.8027310629645115 39.46871574625616\n"
         "-3.291136299242135 69.089014248533 0.8027310629645115 39.369656078803644\n"
         "ci 12.897645673806428 41.047248676193284 12.210703352648192\n",
         0.01969360707994149,
         "ci 7.832229e-01 3.936696e+01 1.969361e-02 7.843183e+00 7.896886e+00 1.000000e+00 0.000000e+00\r\nhr\r\n"},
        {"hs 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0\nlg0\n"
         "hn 0.7890496052864406 39.369656078803644 0.8027310629645115 39.46871574625616\n"
         "0.8027310629645115 39.369656078803644 -3.291136299242135 69.089014248533\n"
         "ci 12.897645673806428 41.047248676193284 12.210703352648192\n",
         0.01969360707994149,
         "ci 7.832229e-01 3.936696e+01 1.969361e-02 7.843183e+00 7.896886e+00 1.000000e+00 0.000000e+00\r\nhr\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        load(c.records);
        radius = c.r;
        ASSERT_EQ(Ok, construct_fillet());
        EXPECT_EQ(c.written, format_arc_records(resultArc));
    }
}

// A line through the origin 56,569 long, the corner at its far end: the
// stored quarter turn moves the stored line 0.0015 from that corner. Drawn
// every way, the same record.
TEST(Fillet, LongLineWrittenBackAlikeEveryWay)
{
    const std::string head = "hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\nlg0\nhn 40000 40000 39930 40000\n";
    const char* const firsts[] = {"0 0 40000 40000\n", "40000 40000 0 0\n"};
    const char* const seconds[] = {"40000 40000 39900 40100\n", "39900 40100 40000 40000\n"};
    for (const char* first : firsts)
        for (const char* second : seconds) {
            const std::string records = head + first + second;
            SCOPED_TRACE(records);
            load(records);
            radius = 10;
            ASSERT_EQ(Ok, construct_fillet());
            EXPECT_EQ("ci 3.998586e+04 4.000000e+04 1.000000e+01 3.150000e+02 4.500000e+01 1.000000e+00 "
                      "0.000000e+00\r\nhr\r\n",
                      format_arc_records(resultArc));
        }
}

// Candidates at equal distances from the side point take Q2, the one to the
// right of the direction from the first centre to the second; both round a
// corner at the base point, so the 180-degree rule does not decide. (With
// the arcs exchanged the direction is pi, and rounding makes Q1 the nearer.)
TEST(Fillet, ArcArcTieTakesQ2)
{
    check({"tie", "ci 0 0 10\nci 25 0 10\nhn 10 0 12.5 0\n", 3, Ok, 12.5, -3.5707142, 15.9423686, 164.0576314, 1e-6,
           1e-5});
}

// The exact counts choose the case; anything else is a status of its own.
TEST(Fillet, CountsChooseTheConstruction)
{
    struct {
        const char* records;
        StatusCode status;
    } const cases[] = {
        {"", BasePointNotAtIntersection},
        {"0 0 1 0\n", BasePointNotAtIntersection},
        {"ci 0 0 1\n", BasePointNotAtIntersection},
        {"0 0 1 0\n0 0 0 1\n0 0 1 1\n", NotTwoElements},
        {"0 0 1 0\n0 0 0 1\nci 0 0 1\n", NotTwoElements},
        {"ci 0 0 1\nci 0 0 2\nci 0 0 3\n", NotTwoElements},
        {"0 0 1 0\nci 0 0 1\nci 0 0 1\nci 0 0 1\nci 0 0 1\nci 0 0 1\nci 0 0 1\nci 0 0 1\nci 0 0 1\nci 0 0 1\n"
         "ci 0 0 1\n",
         NotTwoElements},
        // The right counts, but no corner on the elements.
        {"0 0 1 0\n0 0 0 1\nhn 5 5 6 6\n", BasePointNotAtIntersection},
        {"0 0 1 0\nci 0 0 1\nhn 5 5 6 6\n", BasePointNotAtIntersection},
        {"ci 0 0 1\nci 3 0 1\nhn 5 5 6 6\n", BasePointNotAtIntersection},
        // A line without length is no element; alone it is still too few.
        {"0 0 1 0\n0 0 0 0\nhn 0 0 1 1\n", NotTwoElements},
        {"0 0 0 0\nci 0 0 1\nhn 1 0 2 1\n", NotTwoElements},
        {"0 0 0 0\n", BasePointNotAtIntersection},
        {"0 0 0 0\n0 0 1 0\n0 0 0 1\n", NotTwoElements},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        load(c.records);
        EXPECT_EQ(c.status, construct_fillet());
    }
}


// The constructions tell the nearer crossing, the arc's orientation by the
// base point and a rebuilt arc's acceptance from bounds on the geometry,
// before (or instead of) forming every crossing, angle and distance. Each
// answer they take from the bounds must be the one the full computation
// gives, bit for bit: the cases below crowd every boundary a bound relies
// on (ties by rounding, the stored 2 pi's wrap below the x axis, the
// stored pi of a line's reverse, directions a few ulps apart, a tolerance
// of 0), and a bound a little too tight gives another answer among them.
class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override { coordTolerance = baseCoordTolerance; }
    void TearDown() override { coordTolerance = baseCoordTolerance; }

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }
    // 10^lo to 10^hi, evenly in the exponent.
    double spread(double lo, double hi) { return std::pow(10.0, uniform(lo, hi)); }
    double sign() { return uniform(0, 1) < 0.5 ? -1.0 : 1.0; }
    // A direction angle, a quarter of them within a hair of an axis.
    double angle()
    {
        if (uniform(0, 1) < 0.25) return std::floor(uniform(0, 4)) * pi / 2 + sign() * spread(-17, -5);
        return uniform(0, 2 * pi);
    }
    Point far_point() { return {sign() * spread(-3, 7), sign() * spread(-3, 7)}; }
    static Point along(Point from, double length, double a)
    {
        return {from.x + length * std::cos(a), from.y + length * std::sin(a)};
    }
    static bool same_arc(const FilletArc& a, const FilletArc& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    static constexpr double pi = 3.14159265358979323846;
    std::mt19937_64 random_{31};
};

TEST_F(Shortcuts, NearerCrossingAsTheDistancesTell)
{
    int told = 0;
    for (int n = 0; n < 200000; ++n) {
        SCOPED_TRACE(n);
        const bool lineAndCircle = n % 2 == 0;
        const Point on = far_point();
        const double h = spread(-3, 4);
        Point q1, q2, side;
        double nx, ny, turn, reach, spreadBound, halfApart;
        if (lineAndCircle) {
            // The line's crossings h along its stored direction and the
            // reverse taken with the stored pi; the foot `on`.
            const double v = spread(-2, 5);
            const double a = angle();
            nx = v * std::cos(a);
            ny = v * std::sin(a);
            const double theta = angle_to(0, 0, nx, ny);
            if (theta == 0.0) continue;
            const SinCos u1 = portable_sin_cos(theta);
            const SinCos u2 = portable_sin_cos(theta + storedPi);
            q1 = {on.x + h * u1.cos, on.y + h * u1.sin};
            q2 = {on.x + h * u2.cos, on.y + h * u2.sin};
            turn = 0.0;
            reach = h;
            spreadBound = 6e-8 * h;
            halfApart = h;
        } else {
            // Two circles' crossings on the first, of radius r1 about `on`,
            // at phi +- alpha, phi towards the second centre.
            const Point second = along(on, spread(-2, 5), angle());
            const double dx = second.x - on.x;
            const double dy = second.y - on.y;
            const double phi = angle_to(on.x, on.y, second.x, second.y);
            const double c = uniform(-0.9999995, 0.9999995);
            const double alpha = portable_acos(c);
            const double r1 = h;
            const SinCos b1 = portable_sin_cos(phi + alpha);
            const SinCos b2 = portable_sin_cos(phi - alpha);
            q1 = {on.x + r1 * b1.cos, on.y + r1 * b1.sin};
            q2 = {on.x + r1 * b2.cos, on.y + r1 * b2.sin};
            nx = -dy;
            ny = dx;
            turn = 7.3e-9;
            reach = r1;
            spreadBound = 0.0;
            halfApart = 0.999 * r1 * std::sqrt(1.0 - c * c);
        }
        // The side point off the bisector by a hair to a good part of h.
        const double unit = std::hypot(nx, ny);
        const double off = sign() * h * spread(-17, 0);
        const double away = sign() * h * uniform(0, 3);
        side = {on.x + off * nx / unit - away * ny / unit, on.y + off * ny / unit + away * nx / unit};
        const bool nearer = first_nearer(side, q1, q2);
        ASSERT_EQ(portable_hypot(side.x - q1.x, side.y - q1.y) < portable_hypot(side.x - q2.x, side.y - q2.y),
                  nearer);
        const int certain = nearer_by_side(side, on, nx, ny, turn, halfApart, reach, spreadBound);
        if (certain != 0) {
            ++told;
            ASSERT_EQ(certain > 0, nearer) << (lineAndCircle ? "line" : "circles") << " off " << off / h;
        }
    }
    EXPECT_GT(told, 50000);  // the bounds decide a good share, or the shortcut is no shortcut
}

TEST_F(Shortcuts, OrientationByTheBasePointAsTheAnglesTell)
{
    for (int n = 0; n < 200000; ++n) {
        SCOPED_TRACE(n);
        const Point centre = far_point();
        const double r = spread(-3, 4);
        double a0 = angle();
        double a1 = angle();
        double aB = angle();
        // Base point directions a hair from a contact point's, or either
        // side of -x, where the wrap below the axis puts a direction just
        // below it before one just above; contact points in one direction.
        const int kind = n % 4;
        if (kind == 1) aB = (n % 8 == 1 ? a0 : a1) + sign() * spread(-17, -7);
        if (kind == 2) {
            aB = pi + sign() * spread(-17, -5);
            if (n % 8 == 2) a0 = pi + sign() * spread(-17, -5);
        }
        if (kind == 3) a1 = a0 + sign() * spread(-17, -3);
        const Candidate c = {centre, along(centre, r, a0), along(centre, r * uniform(0.5, 2), a1)};
        const Point base = along(centre, spread(-3, 4), aB);
        double b0 = angle_to(centre.x, centre.y, c.t0.x, c.t0.y);
        double b1 = angle_to(centre.x, centre.y, c.t1.x, c.t1.y);
        if (ccw_order(b0, b1, angle_to(centre.x, centre.y, base.x, base.y)) == 1) swap_doubles(b0, b1);
        const FilletArc expected = {centre.x, centre.y, r, b0 / storedPi * storedHalfTurnDegrees,
                                    b1 / storedPi * storedHalfTurnDegrees};
        ASSERT_TRUE(same_arc(expected, arc_facing(base, c, r))) << a0 << " " << a1 << " " << aB;
    }
}

TEST_F(Shortcuts, RebuiltArcAcceptedAsTheWideningTells)
{
    const double tolerances[] = {0.0, baseCoordTolerance, 0.09, -0.0009};
    for (int n = 0; n < 200000; ++n) {
        SCOPED_TRACE(n);
        coordTolerance = tolerances[n % 4];
        const Point centre = far_point();
        const double r = spread(-3, 4);
        const double a0 = angle();
        const double a1 = (n % 3 == 0) ? a0 + pi + sign() * spread(-17, -3) : a0 + sign() * uniform(0, pi);
        // The base point a hair inside or outside either end, or anywhere.
        double aB = n % 2 == 0 ? (n % 4 == 0 ? a0 : a1) + sign() * spread(-17, -4) : angle();
        if (n % 7 == 0) aB = sign() * spread(-17, -6);  // across the seam at 0
        const Candidate c = {centre, along(centre, r, a0), along(centre, r * uniform(0.5, 2), a1)};
        const Point base = along(centre, r * spread(-1, 1), aB);
        const FilletArc arc = short_arc(c, r);
        ASSERT_EQ(faces_within_tolerance(base, arc), short_arc_faces(base, c, arc))
            << a0 << " " << a1 << " " << aB << " tolerance " << coordTolerance;
    }
}

}  // namespace
