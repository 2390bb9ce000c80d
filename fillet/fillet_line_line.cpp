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

// The fillet from the lines as drawn, written as the arc between its
// contact points that sweeps less than half a turn (for two lines one
// always does: half a turn less the corner's angle). The base point does
// not orient it: it lies only within coordTolerance of the lines, and at a
// near-flat corner its direction from the centre can fall just outside so
// short an arc. False when the drawn lines count as parallel or a field
// is not finite.
bool refillet_as_drawn(double r, FilletArc& arc)
{
    const DrawnLine a = drawn_line(lineTable[0], sidePoint, r);
    const DrawnLine b = drawn_line(lineTable[1], sidePoint, r);
    const LineRecord& p = a.line;
    const LineRecord& q = b.line;
    Point centre = {};
    if (!crossing(p.nx, p.ny, a.offsetDist, q.nx, q.ny, b.offsetDist, p.nx * q.ny - p.ny * q.nx, centre))
        return false;
    arc = short_arc({centre, foot_on_line(centre, p), foot_on_line(centre, q)}, r);
    return is_finite_arc(arc);
}

}  // namespace

StatusCode fillet_line_line(FilletArc& out)
{
    arcFromDrawnLines = false;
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
        // Where the arc facing the base point does not, the stored
        // directions have moved the fillet: it is rebuilt from the lines as
        // drawn. The base point chooses only among the stored lines' arcs.
        bool rebuilt = false;
        if (!rounds_corner(arc)) {
            if (!refillet_as_drawn(r, arc)) return BasePointNotAtIntersection;
            rebuilt = true;
        }
        if (angles_print_equal(arc)) return BasePointNotAtIntersection;  // as good as parallel
        arcFromDrawnLines = rebuilt;
    }
    out = arc;
    return Ok;
}
