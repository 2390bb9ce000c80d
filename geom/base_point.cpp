// geom/base_point.cpp: the base point is the first corner, in the order
// hnPoint1, (hnPoint2.x, hnPoint1.y), hnPoint2, (hnPoint1.x, hnPoint2.y),
// that lies on the elements; the side point is the corner opposite it. A
// line counts as drawn, through its end points; an arc as its full circle.
#include "geom/base_point.h"

#include <cmath>

#include "geom/elements.h"

namespace {

constexpr int cornerCount = 4;

// A corner is on a line when it lies within coordTolerance of the line as
// drawn, through its end points: the stored normal form is turned by its
// rounded constants, and a corner at the end away from the first end point
// of a long line can lie farther than the tolerance from it though it is on
// the line the user sees. Where the stored residue is clear of the tolerance
// by more than the stored form's error there, it decides alike, and the
// drawn line is not formed.
// The two tests differ at their boundary on purpose: a residue from a line
// equal to coordTolerance is off the line (strictly less is on), while a gap
// from a circle equal to it is on the circle (circle_gap snaps it to 0).
bool on_line(Point p, const LineRecord& stored)
{
    return std::fabs(residue_for_test(p, stored, coordTolerance)) < coordTolerance;
}

// Only the centre and radius count: a corner on the circle outside the arc's
// angular extent is accepted (geom.h's on_circle).

int find_corner(const Point (&corners)[cornerCount], std::int16_t mode)
{
    if (mode == baseModeArcs) {
        // Every corner against the first arc before any against the second.
        const int arcs = arcCount < storedElementCount ? arcCount : storedElementCount;
        for (int a = 0; a < arcs; ++a)
            for (int i = 0; i < cornerCount; ++i)
                if (on_circle(corners[i], arcTable[a])) return i;
        return -1;
    }
    for (int i = 0; i < cornerCount; ++i)
        if (on_line(corners[i], lineTable[0]) && on_line(corners[i], lineTable[1])) return i;
    return -1;
}

}  // namespace

StatusCode find_base_point(std::int16_t mode)
{
    const Point corners[cornerCount] = {
        {hnPoint1.x, hnPoint1.y},
        {hnPoint2.x, hnPoint1.y},
        {hnPoint2.x, hnPoint2.y},
        {hnPoint1.x, hnPoint2.y},
    };
    const int i = find_corner(corners, mode);
    if (i < 0) return BasePointNotAtIntersection;
    basePoint = corners[i];
    sidePoint = corners[(i + 2) % cornerCount];
    return Ok;
}
