// geom/base_point_test.cpp: which corner of the indicated rectangle becomes
// the base point, and the boundaries of the on-element tests.
#include "geom/base_point.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geom/elements.h"

namespace {

class BasePoint : public ::testing::Test {
protected:
    void SetUp() override { reset_elements(); }

    static void set_lines(double ax1, double ay1, double ax2, double ay2, double bx1, double by1, double bx2,
                          double by2)
    {
        lineTable[0] = {ax1, ay1, ax2, ay2, 0, 0, 0, 0, 0, 0};
        lineTable[1] = {bx1, by1, bx2, by2, 0, 0, 0, 0, 0, 0};
        normalize_line(lineTable[0]);
        normalize_line(lineTable[1]);
        lineCount = 2;
    }
    static void set_arcs(ArcRecord a, ArcRecord b, int count)
    {
        arcTable[0] = a;
        arcTable[1] = b;
        arcCount = count;
    }
    static void expect_points(Point base, Point side)
    {
        EXPECT_EQ(base.x, basePoint.x);
        EXPECT_EQ(base.y, basePoint.y);
        EXPECT_EQ(side.x, sidePoint.x);
        EXPECT_EQ(side.y, sidePoint.y);
    }
};

struct CornerCase {
    const char* what;
    Point hn1, hn2, base, side;
};
// The axes x = 0 and y = 0 cross at the origin.
const CornerCase axisCases[] = {
    {"crossing at hnPoint1: corner 0", {0, 0}, {3, 4}, {0, 0}, {3, 4}},
    {"crossing at hnPoint2: corner 2", {3, 4}, {0, 0}, {0, 0}, {3, 4}},
    {"corner 1", {-3, 0}, {0, -4}, {0, 0}, {-3, -4}},
    {"corner 3", {0, -4}, {-3, 0}, {0, 0}, {-3, -4}},
    {"same x: lower index wins", {0, 0}, {0, 7}, {0, 0}, {0, 7}},
    {"equal points: side equals base", {0, 0}, {0, 0}, {0, 0}, {0, 0}},
};

TEST_F(BasePoint, LinesTakeTheFirstCornerOnBoth)
{
    for (const CornerCase& c : axisCases) {
        SCOPED_TRACE(c.what);
        set_lines(0, 0, 10, 0, 0, 0, 0, 10);
        hnPoint1 = c.hn1;
        hnPoint2 = c.hn2;
        ASSERT_EQ(Ok, find_base_point(baseModeLines));
        expect_points(c.base, c.side);
    }
}

TEST_F(BasePoint, LineResidueEqualToTheToleranceIsOff)
{
    hnPoint1 = {0, 0};
    hnPoint2 = {3, 4};
    set_lines(0, coordTolerance, 10, coordTolerance, 0, 0, 0, 10);
    basePoint = {-1, -1};
    EXPECT_EQ(BasePointNotAtIntersection, find_base_point(baseModeLines));
    EXPECT_EQ(-1.0, basePoint.x);  // untouched on failure

    set_lines(0, 0.00089, 10, 0.00089, 0, 0, 0, 10);
    EXPECT_EQ(Ok, find_base_point(baseModeLines));
    expect_points({0, 0}, {3, 4});
}

// Long lines whose stored normal form is turned by the rounded constants:
// through the origin by the stored quarter turn about the origin, pointing
// below +x by the stored 2 pi about the first end point. A corner at the far
// end lies on the line as drawn whichever end was drawn first.
TEST_F(BasePoint, LongLinesCountAsDrawn)
{
    struct {
        const char* what;
        double ax1, ay1, ax2, ay2, bx1, by1, bx2, by2;
        Point hn1, hn2;
    } const cases[] = {
        {"through the origin, corner at the far end", 0, 0, 40000, 40000, 40000, 40000, 39900, 40100,
         {40000, 40000}, {39930, 40000}},
        {"pointing below +x, corner at the far end", 10, 20, 150010, -100000, 150010, -100000, 150110, -99900,
         {150010, -100000}, {150050, -99990}},
        {"both long, through the origin, corner at the far ends", 0, 0, 1e6, -3e5, -1e6, 2e6, 1e6, -3e5,
         {1e6, -3e5}, {1e6 - 4, -3e5 + 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int way = 0; way < 4; ++way) {
            SCOPED_TRACE(way);
            const bool flipA = (way & 1) != 0;
            const bool flipB = (way & 2) != 0;
            set_lines(flipA ? c.ax2 : c.ax1, flipA ? c.ay2 : c.ay1, flipA ? c.ax1 : c.ax2, flipA ? c.ay1 : c.ay2,
                      flipB ? c.bx2 : c.bx1, flipB ? c.by2 : c.by1, flipB ? c.bx1 : c.bx2, flipB ? c.by1 : c.by2);
            hnPoint1 = c.hn1;
            hnPoint2 = c.hn2;
            ASSERT_EQ(Ok, find_base_point(baseModeLines));
            expect_points(c.hn1, c.hn2);
        }
    }
}

// Where the stored line and the drawn one disagree, the drawn one decides:
// a corner within the tolerance of the stored line but beyond it from the
// line as drawn is not on the line, and the search goes on to the next
// corner, which the stored line would have missed.
TEST_F(BasePoint, TheDrawnLineDecides)
{
    set_lines(0, 0, 40000, 40000, 40000, 40000, 39900, 40100);
    const LineRecord drawn = line_as_drawn(lineTable[0]);
    // From the far end along the normal, 1.1 times the tolerance towards the
    // stored line, which misses that end by 0.0015.
    const Point end = {40000, 40000};
    const double turn = line_residue(end, lineTable[0]);
    ASSERT_GT(std::fabs(turn), 0.0012);
    const double step = (turn > 0 ? 1.1 : -1.1) * coordTolerance;
    const Point offStored = {end.x + step * drawn.nx, end.y + step * drawn.ny};
    ASSERT_LT(std::fabs(line_residue(offStored, lineTable[0])), coordTolerance);
    ASSERT_GE(std::fabs(line_residue(offStored, drawn)), coordTolerance);
    // The second line through offStored as well, so that only the first decides.
    set_lines(0, 0, 40000, 40000, offStored.x, offStored.y, offStored.x - 100, offStored.y + 100);
    hnPoint1 = offStored;
    hnPoint2 = {offStored.x - 70, offStored.y};
    EXPECT_EQ(BasePointNotAtIntersection, find_base_point(baseModeLines));

    // An earlier corner off the stored line but on the drawn one wins now.
    set_lines(0, 0, 40000, 40000, 40000, 40000, 39900, 40100);
    hnPoint1 = {40000, 40000};
    hnPoint2 = {39930, 40000};
    ASSERT_GE(std::fabs(line_residue(hnPoint1, lineTable[0])), coordTolerance);
    ASSERT_EQ(Ok, find_base_point(baseModeLines));
    expect_points({40000, 40000}, {39930, 40000});
}

TEST_F(BasePoint, ArcsTestOnlyTheCircles)
{
    const ArcRecord unit = {0, 0, 5, 0, 0.1};  // a short arc: its extent does not count
    const ArcRecord far = {100, 100, 1, 0, storedFullCircleEnd};

    // Line-arc: the corner on the circle is taken though no line is near it.
    set_lines(50, 50, 60, 50, 50, 50, 50, 60);
    lineCount = 1;
    set_arcs(unit, far, 1);
    hnPoint1 = {-1, -1};
    hnPoint2 = {0, 5};
    ASSERT_EQ(Ok, find_base_point(baseModeArcs));
    expect_points({0, 5}, {-1, -1});

    // A corner on the line but off the circle.
    set_arcs(far, unit, 1);
    EXPECT_EQ(BasePointNotAtIntersection, find_base_point(baseModeArcs));

    // Two arcs: the first arc's corners before the second's, so corner 2 on
    // the first wins over corner 0 on the second.
    set_arcs({10, 10, 5, 0, 1}, {-1, 0, 1, 0, 1}, 2);
    hnPoint1 = {0, 0};
    hnPoint2 = {10, 5};
    ASSERT_EQ(Ok, find_base_point(baseModeArcs));
    expect_points({10, 5}, {0, 0});
}

TEST_F(BasePoint, CircleGapWithinTheToleranceIsOn)
{
    set_arcs({0, 0, 5, 0, 0}, {0, 0, 0, 0, 0}, 1);
    hnPoint1 = {5.0 + 0.0008, 0};
    hnPoint2 = {9, 9};
    EXPECT_EQ(Ok, find_base_point(baseModeArcs));
    hnPoint1 = {5.0 + 0.001, 0};
    hnPoint2 = {9, 9};
    EXPECT_EQ(BasePointNotAtIntersection, find_base_point(baseModeArcs));
}

}  // namespace
