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

// The fillet from the stored line and its stored direction. noFillet tells
// whether it failed for want of a fillet: a radius test failed, or neither
// candidate rounds the corner (a failure then reported as 3, or as 1 where
// the nearer candidate's angles print as one).
StatusCode fillet_as_stored(double r, bool& noFillet, FilletArc& out)
{
    const LineRecord& line = lineTable[0];
    const ArcRecord& arc = arcTable[0];
    const LineRecord moved = offset_line(line, sidePoint, r);
    const double reach = offset_radius(arc, sidePoint, r);
    noFillet = true;
    // Inside a circle no larger than R.
    if (!(reach > 0.0)) return radius_failure(passing_radii(line, arc, sidePoint), r);

    // Signed distance of the arc's centre from the offset line; touching
    // (|t| equal to the offset radius) counts as missing.
    const double t = moved.dist - (arc.cx * moved.nx + arc.cy * moved.ny);
    if (!(std::fabs(t) < reach)) return radius_failure(passing_radii(line, arc, sidePoint), r);
    noFillet = false;
    const Point foot = {arc.cx + t * moved.nx, arc.cy + t * moved.ny};
    const double h = std::sqrt(reach * reach - t * t);  // half the chord

    // Along the line's direction and its reverse; the reverse is taken with
    // the stored pi, so q2 lies off the offset line by about 4.6e-8 x h.
    const double theta = line.dirAngle;
    const SinCos along = portable_sin_cos(theta);
    const SinCos back = portable_sin_cos(theta + storedPi);
    const Point q1 = {foot.x + h * along.cos, foot.y + h * along.sin};
    const Point q2 = {foot.x + h * back.cos, foot.y + h * back.sin};
    // Contact points from the stored records: the foot on the line, the
    // point of the circle in the centre's direction.
    const auto candidate = [](Point centre) {
        return Candidate{centre, foot_on_line(centre, lineTable[0]), point_toward(centre, arcTable[0])};
    };
    return finish_nearer(basePoint, sidePoint, q1, q2, candidate, r, out, &noFillet);
}

// The fillet from the line as drawn: its direction and normal from its end
// points, no stored constant, the same radius tests and the same choice of
// candidate, the nearer unless its arc does not round the corner. An arc
// rounds it here when the arc between its contact points that sweeps less
// than half a turn, widened by the angle that coordTolerance subtends at
// the base point, passes the base point's direction: near a tangent corner
// the stored direction moves the candidates by about a thousand times its
// own 7.2e-9 rad, and the base point, which lies only within coordTolerance
// of the elements, may then fall just outside the real fillet. False when a
// radius test fails or no candidate rounds the corner.
bool refillet_as_drawn(double r, FilletArc& out)
{
    const ArcRecord& arc = arcTable[0];
    const DrawnLine drawn = drawn_line(lineTable[0], sidePoint, r);
    const LineRecord& line = drawn.line;
    const double reach = offset_radius(arc, sidePoint, r);
    if (!(reach > 0.0)) return false;
    const double t = drawn.offsetDist - (arc.cx * line.nx + arc.cy * line.ny);
    if (!(std::fabs(t) < reach)) return false;
    const Point foot = {arc.cx + t * line.nx, arc.cy + t * line.ny};
    const double h = std::sqrt(reach * reach - t * t);
    const Point q1 = {foot.x + h * drawn.ux, foot.y + h * drawn.uy};
    const Point q2 = {foot.x - h * drawn.ux, foot.y - h * drawn.uy};

    const auto arc_about = [&](Point centre) {
        return short_arc({centre, foot_on_line(centre, line), point_toward(centre, arc)}, r);
    };
    const bool firstNearer = portable_hypot(sidePoint.x - q1.x, sidePoint.y - q1.y) <
                             portable_hypot(sidePoint.x - q2.x, sidePoint.y - q2.y);
    FilletArc fillet = arc_about(firstNearer ? q1 : q2);
    if (!is_finite_arc(fillet)) return false;
    if (above_tolerance(r)) {
        if (!faces_within_tolerance(basePoint, fillet)) {
            fillet = arc_about(firstNearer ? q2 : q1);
            if (!is_finite_arc(fillet) || !faces_within_tolerance(basePoint, fillet)) return false;
        }
        if (angles_print_equal(fillet)) return false;
    }
    out = fillet;
    return true;
}

}  // namespace

StatusCode fillet_line_arc(FilletArc& out)
{
    arcFromDrawnLines = false;
    bool noFillet = false;
    const StatusCode status = fillet_as_stored(radius, noFillet, out);
    // Only where the stored line gives no fillet (a failed radius test, or
    // no candidate that rounds the corner) is it built again as drawn; a
    // failure there leaves the stored line's status.
    if (status == Ok || !noFillet) return status;
    FilletArc fillet = {};
    if (!refillet_as_drawn(radius, fillet)) return status;
    arcFromDrawnLines = true;
    out = fillet;
    return Ok;
}
