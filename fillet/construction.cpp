// fillet/construction.cpp: offsets and the orientation shared by the three
// constructions.
#include "fillet/construction.h"

#include <cmath>

#include "geom/elements.h"
#include "geom/portable_math.h"

LineRecord offset_line(const LineRecord& line, Point side, double r)
{
    LineRecord moved = line;
    // Residue of the side point: positive against the normal's direction.
    const double e = line.dist - (side.x * line.nx + side.y * line.ny);
    double d = line.dist - unit_sign(e) * r;
    if (d < 0.0) {
        d = std::fabs(d);
        moved.nx = -moved.nx;
        moved.ny = -moved.ny;
    }
    moved.dist = d;
    return moved;
}

double offset_radius(const ArcRecord& arc, Point side, double r)
{
    return arc.r + unit_sign(circle_gap(side, arc)) * r;
}

Point nearer_candidate(Point side, Point q1, Point q2)
{
    const double d1 = portable_hypot(side.x - q1.x, side.y - q1.y);
    const double d2 = portable_hypot(side.x - q2.x, side.y - q2.y);
    return d1 < d2 ? q1 : q2;
}

namespace {

// Degrees from the stored pi and 180, dividing first.
double to_degrees(double radians)
{
    return radians / storedPi * storedHalfTurnDegrees;
}

bool is_finite_arc(const FilletArc& arc)
{
    return std::isfinite(arc.cx) && std::isfinite(arc.cy) && std::isfinite(arc.r) &&
           std::isfinite(arc.startAngle) && std::isfinite(arc.endAngle);
}

}  // namespace

// When t1's direction lies on the counter-clockwise sweep from t0's to the
// base point's, the base point is not between them going that way round:
// the two are exchanged, so that the arc from start to end passes it.
StatusCode finish_fillet(Point centre, Point t0, Point t1, double r, FilletArc& out)
{
    double a0 = angle_to(centre.x, centre.y, t0.x, t0.y);
    double a1 = angle_to(centre.x, centre.y, t1.x, t1.y);
    const double aB = angle_to(centre.x, centre.y, basePoint.x, basePoint.y);
    if (ccw_order(a0, a1, aB) == 1) swap_doubles(a0, a1);

    const FilletArc result = {centre.x, centre.y, r, to_degrees(a0), to_degrees(a1)};
    if (!is_finite_arc(result)) return RadiusTooLarge;  // never write inf or nan
    out = result;
    return Ok;
}
