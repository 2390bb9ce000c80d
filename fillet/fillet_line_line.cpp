// fillet/fillet_line_line.cpp: the centre is the crossing of the two lines
// each moved by R towards the side point; the contact points are the feet of
// the centre on the stored lines.
#include <cmath>

#include "fillet/construction.h"
#include "fillet/fillet.h"
#include "geom/elements.h"
#include "geom/portable_math.h"

// Below this |sin| of the angle between the offset lines' normals the lines
// are taken as parallel. Collinear pieces given in opposite directions get
// normals that differ by about 2e-8 through the rounded 6.2831853, so the
// bound must sit above that; any real corner is far above it.
constexpr double parallelTolerance = 1e-7;

StatusCode fillet_line_line(FilletArc& out)
{
    const double r = radius;
    LineRecord first = offset_line(lineTable[0], sidePoint, r);
    LineRecord second = offset_line(lineTable[1], sidePoint, r);
    first.normalAngle = portable_atan2(first.ny, first.nx);
    second.normalAngle = portable_atan2(second.ny, second.nx);

    // Cramer's rule, the determinant taken as the sine of the normals' angle.
    const double det = portable_sin(second.normalAngle - first.normalAngle);
    if (!(std::fabs(det) >= parallelTolerance)) return BasePointNotAtIntersection;
    const Point centre = {
        (first.dist * second.ny - second.dist * first.ny) / det,
        (second.dist * first.nx - first.dist * second.nx) / det,
    };

    const Point t0 = foot_on_line(centre, lineTable[0]);
    const Point t1 = foot_on_line(centre, lineTable[1]);
    return finish_fillet(centre, t0, t1, r, out);
}
