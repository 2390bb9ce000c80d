// geom/primitives.cpp: the tolerances and the primitives every construction
// is built from. Each comparison's direction and strictness is deliberate:
// it decides what counts as zero, coincident or on an element.
#include "geom/geom.h"

#include <cmath>

#include "math/portable_math.h"

double coordTolerance = baseCoordTolerance;
double fineTolerance = baseFineTolerance;

// The kernel's zero test. |x| equal to coordTolerance snaps to 0: only
// strictly greater survives.
double snap_zero(double x)
{
    return std::fabs(x) > coordTolerance ? x : 0.0;
}

// The tolerance is compared with the squared distance: at the base tolerance
// 0.0009, points closer than 0.03 are at distance 0.
double point_distance(double x1, double y1, double x2, double y2)
{
    const double dx = x1 - x2;
    const double dy = y1 - y2;
    const double s = dx * dx + dy * dy;
    if (snap_zero(s) == 0.0) return 0.0;
    return portable_hypot(dx, dy);
}

// A gap whose magnitude does not exceed coordTolerance snaps to 0, so a
// point within the tolerance of the circle counts as on it.
double circle_gap(Point p, const ArcRecord& arc)
{
    return snap_zero(point_distance(p.x, p.y, arc.cx, arc.cy) - arc.r);
}

// Points count as coincident by the sum |dx| + |dy| (not the length), strictly
// below the tolerance. Negative directions get 6.2831853 added, so a direction
// just below +x comes out about 7.2e-9 short of the exact angle and every
// result stays below the full-circle end angle 6.2831854.
namespace {

bool coincide(double dx, double dy)
{
    return std::fabs(dx) + std::fabs(dy) < coordTolerance;
}

}  // namespace

double angle_to(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    if (coincide(dx, dy)) return 0.0;
    double a = portable_atan2(dy, dx);
    if (a < 0.0) a += storedTwoPiWrap;
    return a;
}

bool has_direction(const LineRecord& line)
{
    return !coincide(line.x2 - line.x1, line.y2 - line.y1);
}

LineRecord line_as_drawn(const LineRecord& stored)
{
    if (!has_direction(stored)) return stored;
    const double dx = stored.x2 - stored.x1;
    const double dy = stored.y2 - stored.y1;
    const double length = portable_hypot(dx, dy);
    LineRecord line = stored;
    line.nx = -(dy / length);
    line.ny = dx / length;
    if (line.nx * stored.nx + line.ny * stored.ny < 0.0) {
        line.nx = -line.nx;
        line.ny = -line.ny;
    }
    line.dist = line.nx * stored.x1 + line.ny * stored.y1;
    // An end point too far out for its difference to be finite leaves only
    // the stored form, which keeps the line through its first end point.
    if (!(std::isfinite(line.nx) && std::isfinite(line.ny) && std::isfinite(line.dist))) return stored;
    return line;
}

double line_residue(Point p, const LineRecord& line)
{
    return line.dist - p.x * line.nx - p.y * line.ny;
}

double stored_line_error(Point p, const LineRecord& stored)
{
    // The stored direction is off the drawn one by at most the near-axis
    // snap (fineTolerance, compared with its cosine or sine), the stored
    // quarter turn (2.7e-8) and the stored 2 pi (7.2e-9); the general case's
    // intercept adds the rounding of a tangent, bounded where the normal's
    // y component, the direction's cosine, is not tiny.
    const bool axisNormal = stored.nx == 0.0 || stored.ny == 0.0;
    if (!axisNormal && !(std::fabs(stored.ny) >= 1e-6)) return HUGE_VAL;
    const double turn = std::fabs(fineTolerance) + 4e-8 + 1e-9;
    const double reach = std::fabs(p.x) + std::fabs(p.y) + 2.0 * (std::fabs(stored.x1) + std::fabs(stored.y1));
    const double rounding = 1e-12 * (reach + std::fabs(stored.dist) + std::fabs(stored.x2) + std::fabs(stored.y2));
    const double error = turn * reach + rounding;
    return std::isfinite(error) ? error : HUGE_VAL;
}

double residue_for_test(Point p, const LineRecord& stored, double threshold)
{
    const double residue = line_residue(p, stored);
    const double error = stored_line_error(p, stored);
    const double apart = std::fabs(std::fabs(residue) - threshold);
    if (apart > error) return residue;
    return line_residue(p, line_as_drawn(stored));
}

double unit_sign(double x)
{
    if (x == 0.0) return 1.0;
    return x / std::fabs(x);
}

// t is the signed distance of p from the line along the normal, positive on
// the side the normal points away from (the origin's side when dist > 0).
Point foot_on_line(Point p, const LineRecord& line)
{
    const double t = line.dist - p.x * line.nx - p.y * line.ny;
    return {p.x + t * line.nx, p.y + t * line.ny};
}

Point point_toward(Point p, const ArcRecord& arc)
{
    const SinCos a = portable_sin_cos(angle_to(arc.cx, arc.cy, p.x, p.y));
    return {arc.cx + arc.r * a.cos, arc.cy + arc.r * a.sin};
}

void swap_doubles(double& a, double& b)
{
    const double t = a;
    a = b;
    b = t;
}

// For angles in [0, 2pi) the sign of (b - a)(c - a)(c - b) tells whether b
// lies on the counter-clockwise sweep from a to c. A zero product (two equal
// angles) counts as 1.
int ccw_order(double a, double b, double c)
{
    const double q = (b - a) * (c - a) * (c - b);
    return unit_sign(q) > 0.0 ? 1 : 0;
}

// Near-axis directions (cosine or sine strictly below fineTolerance) are
// taken as exactly vertical or horizontal through the first end point; the
// vertical test comes first. Otherwise the normal is the one pointing from
// the origin towards the line, taken from the line's y intercept k; a line
// through the origin (k exactly 0) gets its left-hand normal by a quarter
// turn of 1.5707963. The general case is reached only with |cos| >=
// fineTolerance, so the tangent is finite there.
void normalize_line(LineRecord& line)
{
    const double theta = angle_to(line.x1, line.y1, line.x2, line.y2);
    line.dirAngle = theta;
    const SinCosTan trig = portable_sin_cos_tan(theta);  // one reduction for the three
    const double c = trig.cos;
    const double s = trig.sin;

    if (std::fabs(c) < fineTolerance) {
        line.nx = line.x1 < 0.0 ? -1.0 : 1.0;
        line.ny = 0.0;
        line.dist = std::fabs(line.x1);
        return;
    }
    if (std::fabs(s) < fineTolerance) {
        line.nx = 0.0;
        line.ny = line.y1 < 0.0 ? -1.0 : 1.0;
        line.dist = std::fabs(line.y1);
        return;
    }

    const double k = line.y1 - trig.tan * line.x1;
    line.dist = std::fabs(k * c);
    if (k == 0.0) {
        const SinCos normal = portable_sin_cos(theta + storedQuarterTurn);
        line.nx = normal.cos;
        line.ny = normal.sin;
    } else {
        line.nx = std::fabs(s) * unit_sign(-k * c * s);
        line.ny = std::fabs(c) * unit_sign(k);
    }
}
