// fillet/construction.cpp: offsets, the radius interval and the orientation
// shared by the three constructions.
#include "fillet/construction.h"

#include <cmath>

#include "decimal/e_format.h"
#include "geom/elements.h"
#include "math/portable_math.h"

double side_sign_as_drawn(const LineRecord& stored, Point side, double kept)
{
    const double drawn = drawn_residue(side, stored);
    if (std::fabs(drawn) > coordTolerance && unit_sign(drawn) != kept) return unit_sign(drawn);
    return kept;
}

bool touches_as_drawn(Point centre, double r, const LineRecord& stored)
{
    return std::fabs(std::fabs(drawn_residue(centre, stored)) - r) <= coordTolerance;
}

UsedLine use_line(const LineRecord& stored, Point side, LineForm form, bool directions)
{
    const StoredLineError error = stored_line_error_terms(stored);
    UsedLine used = {form, stored, error, side_sign(stored, error, side), 0.0, 0.0, 0.0, 0.0};
    if (form == LineForm::Kept) {
        if (!directions) return used;
        // Along the stored direction and its reverse; the reverse is taken
        // with the stored pi, so it lies off the line by about 4.6e-8 rad.
        const SinCos along = portable_sin_cos(stored.dirAngle);
        const SinCos back = portable_sin_cos(stored.dirAngle + storedPi);
        used.ux = along.cos;
        used.uy = along.sin;
        used.backx = back.cos;
        used.backy = back.sin;
        return used;
    }
    used.line = line_as_drawn(stored);
    // The drawn normal agrees with the stored one, which may point either
    // way round the direction from the first end point to the second.
    used.ux = used.line.ny;
    used.uy = -used.line.nx;
    if ((stored.x2 - stored.x1) * used.ux + (stored.y2 - stored.y1) * used.uy < 0.0) {
        used.ux = -used.ux;
        used.uy = -used.uy;
    }
    used.backx = -used.ux;
    used.backy = -used.uy;
    return used;
}

LineRecord offset_line(const UsedLine& used, double r)
{
    LineRecord moved = used.line;
    const NormalForm offset = offset_normal(used.line, used.side, r);
    moved.nx = offset.nx;
    moved.ny = offset.ny;
    moved.dist = offset.dist;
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

namespace {

// A candidate's arc as the acceptance writes it, and whether it is accepted.
FilletArc arc_of(Point base, const Candidate& c, double r, Acceptance acceptance)
{
    return acceptance == Acceptance::FacingBase ? arc_facing(base, c, r) : short_arc(c, r);
}

bool accepted(Point base, const FilletArc& arc, Acceptance acceptance)
{
    if (!is_finite_arc(arc)) return false;
    return acceptance == Acceptance::FacingBase ? rounds_corner(arc) : faces_within_tolerance(base, arc);
}

}  // namespace

Chosen choose(Point base, Point side, Point q1, Point q2, const CandidateAt& candidate, double r,
              Acceptance acceptance)
{
    // One crossing (two lines) is its own other candidate: a tie, q2.
    const bool one = q1.x == q2.x && q1.y == q2.y;
    const bool firstNearer =
        !one && portable_hypot(side.x - q1.x, side.y - q1.y) < portable_hypot(side.x - q2.x, side.y - q2.y);
    Chosen chosen = {Choice::Chosen, arc_of(base, candidate(firstNearer ? q1 : q2), r, acceptance), false};
    if (!is_finite_arc(chosen.arc)) {  // never write inf or nan
        chosen.choice = Choice::NotFinite;
        return chosen;
    }
    if (!above_tolerance(r)) return chosen;
    // The nearer candidate can be the fillet of the elements' other
    // crossing: seen from the base point it is then a major arc.
    if (!accepted(base, chosen.arc, acceptance)) {
        const FilletArc other = arc_of(base, candidate(firstNearer ? q2 : q1), r, acceptance);
        if (!accepted(base, other, acceptance)) {
            chosen.choice = Choice::NoneRounds;
            chosen.nearerAsOne = angles_print_equal(chosen.arc);
            return chosen;
        }
        chosen.arc = other;
    }
    // Contact points in one direction from the centre: the offset elements
    // as good as touch, and the record would read as a circle.
    if (angles_print_equal(chosen.arc)) chosen.choice = Choice::PrintsAsOne;
    return chosen;
}
