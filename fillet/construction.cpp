// fillet/construction.cpp: offsets, the radius interval and the orientation
// shared by the three constructions.
#include "fillet/construction.h"

#include <cmath>

#include "decimal/e_format.h"
#include "fillet/fillet.h"
#include "geom/elements.h"
#include "math/portable_math.h"

bool arcFromDrawnLines = false;

double side_sign(const LineRecord& line, Point side)
{
    // Residue of the side point: positive against the normal's direction.
    return unit_sign(line.dist - (side.x * line.nx + side.y * line.ny));
}

LineRecord offset_line(const LineRecord& line, Point side, double r)
{
    LineRecord moved = line;
    double d = line.dist - side_sign(line, side) * r;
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

// A radius that failed a test lies at or below the lower end of the
// interval or at or above its upper end; one inside it failed by rounding at
// an end, and the nearer end tells which. An infinite radius is never too
// small.
StatusCode radius_failure(const PassingRadii& radii, double r)
{
    if (!radii.any || !(radii.lower < radii.upper)) return RadiusTooLarge;
    if (r < radii.upper && r - radii.lower <= radii.upper - r) return RadiusTooSmall;
    return RadiusTooLarge;
}

namespace {

// Degrees from the stored pi and 180, dividing first.
double to_degrees(double radians)
{
    return radians / storedPi * storedHalfTurnDegrees;
}

// An angle as the host reads it back from the record's field.
double as_printed(double degrees)
{
    return printed_value(degrees);
}

// Half and whole turns as bounds on sweeps and gaps between angles already
// in degrees: geometry, in the doubles those angles are, and no part of the
// stored conversion (storedPi with the single-precision
// storedHalfTurnDegrees) that made the angles.
constexpr double halfTurnDegrees = 180.0;
constexpr double fullTurnDegrees = 360.0;

// The counter-clockwise sweep of arc from start to end, in degrees.
double sweep_degrees(const FilletArc& arc)
{
    const double sweep = arc.endAngle - arc.startAngle;
    return sweep < 0.0 ? sweep + fullTurnDegrees : sweep;
}

}  // namespace

bool is_finite_arc(const FilletArc& arc)
{
    return std::isfinite(arc.cx) && std::isfinite(arc.cy) && std::isfinite(arc.r) &&
           std::isfinite(arc.startAngle) && std::isfinite(arc.endAngle);
}

DrawnLine drawn_line(const LineRecord& stored, Point side, double r)
{
    const LineRecord line = line_as_drawn(stored);
    DrawnLine drawn = {line, line.ny, -line.nx, 0.0};
    // The normal agrees with the stored one, which may point either way
    // round the direction from the first end point to the second.
    if ((stored.x2 - stored.x1) * drawn.ux + (stored.y2 - stored.y1) * drawn.uy < 0.0) {
        drawn.ux = -drawn.ux;
        drawn.uy = -drawn.uy;
    }
    drawn.offsetDist = line.dist - side_sign(stored, side) * r;
    return drawn;
}

// When t1's direction lies on the counter-clockwise sweep from t0's to the
// base point's, the base point is not between them going that way round:
// the two are exchanged, so that the arc from start to end passes it.
FilletArc arc_facing(Point base, const Candidate& c, double r)
{
    double a0 = angle_to(c.centre.x, c.centre.y, c.t0.x, c.t0.y);
    double a1 = angle_to(c.centre.x, c.centre.y, c.t1.x, c.t1.y);
    const double aB = angle_to(c.centre.x, c.centre.y, base.x, base.y);
    if (ccw_order(a0, a1, aB) == 1) swap_doubles(a0, a1);
    return {c.centre.x, c.centre.y, r, to_degrees(a0), to_degrees(a1)};
}

FilletArc short_arc(const Candidate& c, double r)
{
    FilletArc arc = {c.centre.x, c.centre.y, r,
                     to_degrees(angle_to(c.centre.x, c.centre.y, c.t0.x, c.t0.y)),
                     to_degrees(angle_to(c.centre.x, c.centre.y, c.t1.x, c.t1.y))};
    if (!(sweep_degrees(arc) < halfTurnDegrees)) swap_doubles(arc.startAngle, arc.endAngle);
    return arc;
}

bool faces_within_tolerance(Point base, const FilletArc& arc)
{
    const double reach = portable_hypot(base.x - arc.cx, base.y - arc.cy);
    const double widen = to_degrees(portable_atan2(coordTolerance, reach));
    const double toBase = to_degrees(angle_to(arc.cx, arc.cy, base.x, base.y));
    // The turn from the widened arc's start to the base point's direction,
    // wrapped into [0, 360). Both angles lie in [0, 360] and the widening in
    // [0, 90], so the difference lies within one turn either way of the
    // wrapped range: one subtraction or addition of 360 wraps it, and is
    // exact there (the operands are within a factor of two of each other).
    // A library remainder would do the same, but MinGW's inline one computes
    // it in the x87 unit, which the tool's own code keeps out of.
    double turn = toBase - (arc.startAngle - widen);
    if (turn >= fullTurnDegrees) turn -= fullTurnDegrees;
    else if (turn <= -fullTurnDegrees) turn += fullTurnDegrees;
    if (turn < 0.0) turn += fullTurnDegrees;
    return turn <= sweep_degrees(arc) + 2.0 * widen;
}

bool rounds_corner(const FilletArc& arc)
{
    return sweep_degrees(arc) < halfTurnDegrees;
}

bool above_tolerance(double r)
{
    return r > coordTolerance;
}

bool angles_print_equal(const FilletArc& arc)
{
    // Seven significant digits move an angle below 360 by at most 1.8e-4:
    // angles further apart than this never print the same.
    constexpr double clearlyApart = 1e-3;
    const double apart = std::fabs(arc.endAngle - arc.startAngle);
    if (apart > clearlyApart && std::fabs(apart - fullTurnDegrees) > clearlyApart) return false;
    // 0 and 360 are the same direction.
    const double gap = std::fabs(as_printed(arc.endAngle) - as_printed(arc.startAngle));
    return gap == 0.0 || gap == fullTurnDegrees;
}

StatusCode finish_fillet(Point base, const Candidate& c, double r, FilletArc& out)
{
    const FilletArc arc = arc_facing(base, c, r);
    if (!is_finite_arc(arc)) return RadiusTooLarge;  // never write inf or nan
    out = arc;
    return Ok;
}

StatusCode finish_nearer(Point base, Point side, Point q1, Point q2, CandidateAt candidate, double r,
                         FilletArc& out, bool* neitherRounds)
{
    if (neitherRounds) *neitherRounds = false;
    const double d1 = portable_hypot(side.x - q1.x, side.y - q1.y);
    const double d2 = portable_hypot(side.x - q2.x, side.y - q2.y);
    const bool firstNearer = d1 < d2;
    FilletArc arc = {};
    const StatusCode status = finish_fillet(base, candidate(firstNearer ? q1 : q2), r, arc);
    if (status != Ok) return status;
    if (above_tolerance(r)) {
        // The nearer candidate can be the fillet of the elements' other
        // crossing: seen from the base point it is then a major arc.
        if (!rounds_corner(arc)) {
            FilletArc other = {};
            if (finish_fillet(base, candidate(firstNearer ? q2 : q1), r, other) != Ok || !rounds_corner(other)) {
                if (neitherRounds) *neitherRounds = true;
                return angles_print_equal(arc) ? RadiusTooLarge : BasePointNotAtIntersection;
            }
            arc = other;
        }
        // Contact points in one direction from the centre: the offset
        // circles as good as touch, and the record would read as a circle.
        if (angles_print_equal(arc)) return RadiusTooLarge;
    }
    out = arc;
    return Ok;
}
