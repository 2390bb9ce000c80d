// fillet/fillet_line_arc.cpp: the centre is the crossing, nearer the side
// point, of the line moved by R towards the side point and the circle
// concentric with the arc at r + R (side point outside) or r - R (inside).
#include <cmath>

#include "fillet/construction.h"
#include "fillet/fillet.h"
#include "geom/elements.h"
#include "geom/portable_math.h"

StatusCode fillet_line_arc(FilletArc& out)
{
    const double r = radius;
    const LineRecord& line = lineTable[0];
    const ArcRecord& arc = arcTable[0];
    const LineRecord moved = offset_line(line, sidePoint, r);
    const double reach = offset_radius(arc, sidePoint, r);
    if (!(reach > 0.0)) return RadiusTooLarge;  // inside a circle no larger than R

    // Signed distance of the arc's centre from the offset line; touching
    // (|t| equal to the offset radius) counts as missing.
    const double t = moved.dist - (arc.cx * moved.nx + arc.cy * moved.ny);
    if (!(std::fabs(t) < reach)) return RadiusTooLarge;
    const Point foot = {arc.cx + t * moved.nx, arc.cy + t * moved.ny};
    const double h = std::sqrt(reach * reach - t * t);  // half the chord

    // Along the line's direction and its reverse; the reverse is taken with
    // the stored pi, so q2 lies off the offset line by about 4.6e-8 x h.
    const double theta = line.dirAngle;
    const Point q1 = {foot.x + h * portable_cos(theta), foot.y + h * portable_sin(theta)};
    const Point q2 = {foot.x + h * portable_cos(theta + storedPi), foot.y + h * portable_sin(theta + storedPi)};
    const Point centre = nearer_candidate(sidePoint, q1, q2);

    const Point onLine = foot_on_line(centre, line);
    const Point onCircle = point_toward(centre, arc);
    return finish_fillet(centre, onLine, onCircle, r, out);
}
