// fillet/fillet_line_arc.cpp: the centre is the crossing, nearer the side
// point, of the line moved by R towards the side point and the circle
// concentric with the arc at r + R (side point outside) or r - R (inside).
#include <cmath>
#include <limits>

#include "fillet/construction.h"
#include "fillet/fillet.h"
#include "geom/elements.h"
#include "math/portable_math.h"

namespace {

// u is the distance of the circle's centre from the line, positive on the
// side point's side. The offset circle's radius is r + R outside (or on the
// circle) and r - R inside, the centre's distance from the offset line
// u - R: outside the tests pass when u > -r and R > (u - r)/2; inside when
// u < r and R < min(r, (u + r)/2), so there a larger radius never helps.
PassingRadii passing_radii(const LineRecord& line, const ArcRecord& arc, Point side)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const double u = side_sign(line, side) * (line.dist - (arc.cx * line.nx + arc.cy * line.ny));
    if (unit_sign(circle_gap(side, arc)) > 0.0) return {u > -arc.r, (u - arc.r) / 2.0, infinity};
    return {u < arc.r, -infinity, std::fmin(arc.r, (u + arc.r) / 2.0)};
}

}  // namespace

StatusCode fillet_line_arc(FilletArc& out)
{
    const double r = radius;
    const LineRecord& line = lineTable[0];
    const ArcRecord& arc = arcTable[0];
    const LineRecord moved = offset_line(line, sidePoint, r);
    const double reach = offset_radius(arc, sidePoint, r);
    // Inside a circle no larger than R.
    if (!(reach > 0.0)) return radius_failure(passing_radii(line, arc, sidePoint), r);

    // Signed distance of the arc's centre from the offset line; touching
    // (|t| equal to the offset radius) counts as missing.
    const double t = moved.dist - (arc.cx * moved.nx + arc.cy * moved.ny);
    if (!(std::fabs(t) < reach)) return radius_failure(passing_radii(line, arc, sidePoint), r);
    const Point foot = {arc.cx + t * moved.nx, arc.cy + t * moved.ny};
    const double h = std::sqrt(reach * reach - t * t);  // half the chord

    // Along the line's direction and its reverse; the reverse is taken with
    // the stored pi, so q2 lies off the offset line by about 4.6e-8 x h.
    const double theta = line.dirAngle;
    const Point q1 = {foot.x + h * portable_cos(theta), foot.y + h * portable_sin(theta)};
    const Point q2 = {foot.x + h * portable_cos(theta + storedPi), foot.y + h * portable_sin(theta + storedPi)};
    // Contact points from the stored records: the foot on the line, the
    // point of the circle in the centre's direction.
    const auto candidate = [](Point centre) {
        return Candidate{centre, foot_on_line(centre, lineTable[0]), point_toward(centre, arcTable[0])};
    };
    return finish_nearer(basePoint, sidePoint, q1, q2, candidate, r, out);
}
