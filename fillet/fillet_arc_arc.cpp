// fillet/fillet_arc_arc.cpp: the centre is the crossing, nearer the side
// point, of the two circles concentric with the arcs at r + R (side point
// outside) or r - R (inside), found by the law of cosines in the triangle of
// the two centres and the crossing.
#include <cmath>

#include "fillet/construction.h"
#include "fillet/fillet.h"
#include "geom/elements.h"
#include "geom/portable_math.h"

StatusCode fillet_arc_arc(FilletArc& out)
{
    const double r = radius;
    const ArcRecord& first = arcTable[0];
    const ArcRecord& second = arcTable[1];
    const double r1 = offset_radius(first, sidePoint, r);
    if (!(r1 > 0.0)) return RadiusTooLarge;
    const double r2 = offset_radius(second, sidePoint, r);
    if (!(r2 > 0.0)) return RadiusTooLarge;

    // Nearly concentric centres have distance 0 and end at the first test.
    // Touching counts as not crossing in both tests.
    const double d = point_distance(first.cx, first.cy, second.cx, second.cy);
    if (!(std::fabs(r1 - r2) < d)) return RadiusTooLarge;
    if (!(r1 + r2 > d)) return RadiusTooLarge;

    // The tests above are the conditions for -1 < c < 1, but offset circles
    // that touch to within the last bits of d can still round c just outside
    // it: that is a radius that does not fit, not a case to clamp.
    const double c = (r1 * r1 - r2 * r2 + d * d) / (2.0f * r1 * d);
    if (!(c >= -1.0 && c <= 1.0)) return RadiusTooLarge;
    const double alpha = portable_acos(c);
    const double phi = angle_to(first.cx, first.cy, second.cx, second.cy);

    const Point q1 = {first.cx + r1 * portable_cos(phi + alpha), first.cy + r1 * portable_sin(phi + alpha)};
    const Point q2 = {first.cx + r1 * portable_cos(phi - alpha), first.cy + r1 * portable_sin(phi - alpha)};
    const Point centre = nearer_candidate(sidePoint, q1, q2);

    const Point t1 = point_toward(centre, first);
    const Point t2 = point_toward(centre, second);
    return finish_fillet(centre, t1, t2, r, out);
}
