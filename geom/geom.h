// geom/geom.h: element records, tolerances and the geometric primitives.
// Lengths in drawing units; angles in radians, counter-clockwise from +x,
// except in FilletArc, which holds degrees as the exchange file does.
#pragma once

#include <cmath>

#include "math/portable_math.h"

struct Point {
    double x, y;
};

struct LineRecord {
    double x1, y1, x2, y2;  // end points as read
    double dirAngle;        // (x1, y1) -> (x2, y2), in [0, 6.2831853)
    double nx, ny, dist;    // nx*x + ny*y = dist, unit normal, dist >= 0
    // The terms of stored_line_error, per unit of reach and at the base,
    // derived by normalize_line with the normal form, so that the tests
    // against the line as drawn do not derive them again for every point.
    double errorPerReach, errorBase;
};

struct ArcRecord {
    double cx, cy, r;              // centre and radius
    double startAngle, endAngle;   // radians; a full circle is 0 to 6.2831854
};

struct FilletArc {
    double cx, cy, r;              // centre and radius
    double startAngle, endAngle;   // degrees, counter-clockwise from start to end
};

// The stored forms of pi and its multiples. They are rounded on purpose and
// must not be replaced by exact values: every angle written back depends on
// them (a contact point straight left of the centre comes out as 179.9999973).
constexpr double storedPi = 3.1415927;            // with storedHalfTurnDegrees for degrees
// Half a turn in degrees, the factor that goes with storedPi in every
// conversion between radians and degrees. It is stored in single precision,
// like the 2 of the arc-arc law of cosines, and stays a float on purpose: a
// float holds 180 exactly and is widened to a double before the arithmetic,
// so no bit of an angle depends on the type, which marks the factor as part
// of the stored conversion rather than a geometric half turn (that one is
// fillet/construction.cpp's double halfTurnDegrees).
constexpr float storedHalfTurnDegrees = 180.0f;
constexpr double storedTwoPiWrap = 6.2831853;     // added to negative directions by angle_to
constexpr double storedFullCircleEnd = 6.2831854; // end angle of an arc read without angles
constexpr double storedQuarterTurn = 1.5707963;   // turns a direction into its left normal

// Degrees to radians with the stored pi, dividing first: the angles of the
// "ci" records read, and of the result arc when it is drawn again.
inline double to_radians(double degrees)
{
    return degrees / storedHalfTurnDegrees * storedPi;
}

// Base values of the tolerances; the reader multiplies them by the scale of
// the current layer group.
constexpr double baseCoordTolerance = 0.0009;
constexpr double baseFineTolerance = 1e-6;

// Read at every call; rescaled by the exchange-file reader at each "lg" record.
extern double coordTolerance;  // a length: 0.0009 x layer-group scale
extern double fineTolerance;   // vs. cos/sin of a direction: 1e-6 x scale

// x, or 0 when |x| <= coordTolerance.
double snap_zero(double x);
// Distance of the two points; 0 when the squared distance is <= coordTolerance.
double point_distance(double x1, double y1, double x2, double y2);
// Signed gap of p from the arc's full circle (> 0 outside); -r at the centre.
double circle_gap(Point p, const ArcRecord& arc);
// unit_sign(circle_gap(p, arc)): -1 inside the circle, +1 on it or outside;
// and circle_gap(p, arc) == 0. Both without the distance where the squared
// one is clear of the tolerance.
double circle_side(Point p, const ArcRecord& arc);
bool on_circle(Point p, const ArcRecord& arc);
// Points count as coincident by the sum |dx| + |dy| (not the length), strictly
// below the tolerance.
inline bool coincide(double dx, double dy)
{
    return std::fabs(dx) + std::fabs(dy) < coordTolerance;
}
// Direction from (x1, y1) to (x2, y2) in [0, 6.2831853); 0 for coincident points.
// Negative directions get 6.2831853 added, so a direction just below +x comes
// out about 7.2e-9 short of the exact angle and every result stays below the
// full-circle end angle 6.2831854.
inline double angle_to(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    if (coincide(dx, dy)) return 0.0;
    double a = portable_atan2(dy, dx);
    if (a < 0.0) a += storedTwoPiWrap;
    return a;
}
// False when the line's end points coincide by the test of angle_to: it then
// has no direction of its own.
inline bool has_direction(const LineRecord& line)
{
    return !coincide(line.x2 - line.x1, line.y2 - line.y1);
}
// +1 or -1 by the sign of x; +1 for either zero.
inline double unit_sign(double x)
{
    if (x == 0.0) return 1.0;
    return x / std::fabs(x);
}
// Foot of the perpendicular from p onto the line, from its normal form alone.
// t is the signed distance of p from the line along the normal, positive on
// the side the normal points away from (the origin's side when dist > 0).
inline Point foot_on_line(Point p, const LineRecord& line)
{
    const double t = line.dist - p.x * line.nx - p.y * line.ny;
    return {p.x + t * line.nx, p.y + t * line.ny};
}
// Point of the arc's full circle in the direction of p; (cx + r, cy) at the centre.
Point point_toward(Point p, const ArcRecord& arc);
// Exchanges a and b.
inline void swap_doubles(double& a, double& b)
{
    const double t = a;
    a = b;
    b = t;
}
// 1 when b lies on the counter-clockwise sweep from a to c (ties count), else 0.
// For angles in [0, 2pi) the sign of (b - a)(c - a)(c - b) tells: a zero
// product (two equal angles) counts as 1.
inline int ccw_order(double a, double b, double c)
{
    const double q = (b - a) * (c - a) * (c - b);
    return unit_sign(q) > 0.0 ? 1 : 0;
}
// Fills dirAngle and the normal form nx, ny, dist from the end points, and
// the stored form's error terms errorPerReach and errorBase.
void normalize_line(LineRecord& line);

// The line through its end points as drawn, in normal form: the unit normal
// from the end points' difference, turned to agree with the stored normal,
// and dist from the first end point (negative where the stored normal points
// away from it). The stored form turns the line by the rounded constants:
// a line through the origin by the stored quarter turn (2.7e-8 rad) about
// the origin, a line pointing below +x by the stored 2 pi (7.2e-9 rad)
// about its first end point, a near-axis line onto the axis through its
// first end point. Far from that point the two differ by more than
// coordTolerance, and the drawn one is the line the user sees. A line whose
// end points coincide has no direction, and one with an end point too far
// out gives no finite form: for both the stored form is returned.
LineRecord line_as_drawn(const LineRecord& stored);
// Signed distance of p from the line's normal form: positive against the
// normal, as the residue of a side point.
inline double line_residue(Point p, const LineRecord& line)
{
    return line.dist - p.x * line.nx - p.y * line.ny;
}
// A bound on how far the residue of p from the stored normal form, as
// computed, lies from its residue from the line as drawn, as computed:
// perReach * (|p.x| + |p.y|) + base, for the terms of one stored line.
// It covers the turn of the stored direction (the rounded constants, a
// near-axis line's snap to the axis) about the first end point or the
// origin, times p's distance from them, and the rounding of both forms and
// residues. Infinite or NaN where no such bound is cheap (a stored normal
// too steep for the rounding of its intercept to be bounded) or finite
// arithmetic would not hold it. With it the tests against the drawn line
// are decided by the stored residue wherever that is more than the bound
// clear of their thresholds (never, for an infinite or NaN bound), without
// forming the drawn line. Its terms are those that normalize_line derived
// for the record (see there).
inline double stored_line_error(Point p, const LineRecord& stored)
{
    return stored.errorPerReach * (std::fabs(p.x) + std::fabs(p.y)) + stored.errorBase;
}
// The residue of p from the line as drawn, forming it.
double drawn_residue(Point p, const LineRecord& stored);
// The residue of p from the line as drawn, or the stored one where it is
// more than the bound (stored_line_error) clear of
// `threshold` on either side: |result| then compares with the threshold as
// the drawn residue's would.
inline double residue_for_test(Point p, const LineRecord& stored, double threshold)
{
    const double residue = line_residue(p, stored);
    if (std::fabs(std::fabs(residue) - threshold) > stored_line_error(p, stored)) return residue;
    return drawn_residue(p, stored);
}
