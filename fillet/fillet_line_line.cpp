// fillet/fillet_line_line.cpp: the centre is the crossing of the two lines
// each moved by R towards the side point; the contact points are the feet of
// the centre on the stored lines.
#include <cmath>

#include "fillet/construction.h"
#include "fillet/fillet.h"
#include "geom/elements.h"
#include "math/portable_math.h"

namespace {

// Below this |sin| of the angle between the offset lines' normals the lines
// are taken as parallel. Collinear pieces given in opposite directions get
// normals that differ by about 2e-8 through the rounded 6.2831853, so the
// bound must sit above that; any real corner is far above it.
constexpr double parallelTolerance = 1e-7;

// Crossing of the lines n0.p = d0 and n1.p = d1 (unit normals), by Cramer's
// rule with the determinant det; false when the lines count as parallel.
bool crossing(double n0x, double n0y, double d0, double n1x, double n1y, double d1, double det, Point& p)
{
    if (!(std::fabs(det) >= parallelTolerance)) return false;
    p = {(d0 * n1y - d1 * n0y) / det, (d1 * n0x - d0 * n1x) / det};
    return true;
}

// The line through its end points as drawn, in normal form: the normal from
// the end points' difference, turned to agree with the stored normal, and
// beside it the distance moved by r towards the side point, on the side the
// stored record chose. The stored direction was taken with the rounded
// 6.2831853 and turns the line about its first end point; far from that
// point the drawn line is the better one.
struct DrawnLine {
    LineRecord line;    // nx, ny, dist only; dist may be negative
    double offsetDist;  // the same line moved by r towards the side point
};

DrawnLine drawn_line(const LineRecord& stored, Point side, double r)
{
    const double dx = stored.x2 - stored.x1;
    const double dy = stored.y2 - stored.y1;
    const double length = portable_hypot(dx, dy);
    LineRecord line = stored;
    line.nx = -dy / length;
    line.ny = dx / length;
    if (line.nx * stored.nx + line.ny * stored.ny < 0.0) {
        line.nx = -line.nx;
        line.ny = -line.ny;
    }
    line.dist = line.nx * stored.x1 + line.ny * stored.y1;
    return {line, line.dist - side_sign(stored, side) * r};
}

// The fillet from the lines as drawn; false when they count as parallel or
// the arc still does not round the corner.
bool refillet_as_drawn(double r, FilletArc& arc)
{
    const DrawnLine a = drawn_line(lineTable[0], sidePoint, r);
    const DrawnLine b = drawn_line(lineTable[1], sidePoint, r);
    const LineRecord& p = a.line;
    const LineRecord& q = b.line;
    Point centre = {};
    if (!crossing(p.nx, p.ny, a.offsetDist, q.nx, q.ny, b.offsetDist, p.nx * q.ny - p.ny * q.nx, centre))
        return false;
    const Candidate c = {centre, foot_on_line(centre, p), foot_on_line(centre, q)};
    return finish_fillet(basePoint, c, r, arc) == Ok && rounds_corner(arc);
}

}  // namespace

StatusCode fillet_line_line(FilletArc& out)
{
    const double r = radius;
    LineRecord first = offset_line(lineTable[0], sidePoint, r);
    LineRecord second = offset_line(lineTable[1], sidePoint, r);
    first.normalAngle = portable_atan2(first.ny, first.nx);
    second.normalAngle = portable_atan2(second.ny, second.nx);

    // Cramer's rule, the determinant taken as the sine of the normals' angle.
    const double det = portable_sin(second.normalAngle - first.normalAngle);
    Point centre = {};
    if (!crossing(first.nx, first.ny, first.dist, second.nx, second.ny, second.dist, det, centre))
        return BasePointNotAtIntersection;

    const Candidate c = {centre, foot_on_line(centre, lineTable[0]), foot_on_line(centre, lineTable[1])};
    FilletArc arc = {};
    const StatusCode status = finish_fillet(basePoint, c, r, arc);
    if (status != Ok) return status;
    if (above_tolerance(r)) {
        // A fillet of two lines sweeps 180 degrees less the corner's angle.
        if (!rounds_corner(arc) && !refillet_as_drawn(r, arc)) return BasePointNotAtIntersection;
        if (angles_print_equal(arc)) return BasePointNotAtIntersection;  // as good as parallel
    }
    out = arc;
    return Ok;
}
