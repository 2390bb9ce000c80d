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

UsedLine use_line(const LineRecord& stored, Point side, LineForm form)
{
    UsedLine used = {form, stored, side_sign(stored, side), 0.0, 0.0, 0.0, 0.0};
    if (form == LineForm::Kept) return used;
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

double offset_radius(const ArcRecord& arc, double sideSign, double r)
{
    return arc.r + sideSign * r;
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

namespace {

// A direction from a centre as angle_to takes it: the rounded differences.
struct Direction {
    double x, y;
};
Direction direction(Point from, Point to)
{
    return {to.x - from.x, to.y - from.y};
}

// Directions whose angles the tests below order without angle_to: not
// coincident by its test, and of a size whose products neither overflow nor
// lose their relative precision below the normal doubles.
constexpr double leastSize = 1e-100;
constexpr double mostSize = 1e150;
double size_of(Direction d)
{
    return std::fabs(d.x) + std::fabs(d.y);
}
bool orderable(Direction d)
{
    const double size = size_of(d);
    return !coincide(d.x, d.y) && size >= leastSize && size <= mostSize;  // false for NaN
}

// +1 when b lies counter-clockwise of a by more than `clear` rad (its sine
// does: the cross product over the sizes, at least the lengths, which
// rounds by a few ulps of the sizes' product), -1 when clockwise, 0 when
// within it of a or of its reverse.
int turn_sign(Direction a, Direction b, double clear)
{
    const double cross = a.x * b.y - a.y * b.x;
    const double bound = clear * (size_of(a) * size_of(b));
    if (cross > bound) return 1;
    if (cross < -bound) return -1;
    return 0;
}

// The half of the turn a direction lies in: +1 above the x axis (angle_to
// in (0, pi)), -1 below it (angle_to, with the stored 2 pi, above
// 6.2831853 - pi), 0 within a relative 1e-6 of the axis, where the wrap
// with the stored 2 pi (7.2e-9 rad short) can put a direction just below
// -x before one just above it.
constexpr double clearOfAxis = 1e-6;
int half_of(Direction d)
{
    if (!orderable(d)) return 0;
    const double size = size_of(d);
    if (d.y > clearOfAxis * size) return 1;
    if (d.y < -clearOfAxis * size) return -1;
    return 0;
}
// The same from the direction's angle_to, a: 1e-6 rad inside either half.
// Angles in (0, 1e-6) or so near pi or 2 pi are 0.
constexpr double upperFrom = clearOfAxis;
constexpr double upperTo = 3.1415916;    // pi - 1e-6, rounded down
constexpr double lowerFrom = 3.1415936;  // 6.2831853 - pi + 1e-6, rounded up
constexpr double lowerTo = storedTwoPiWrap - clearOfAxis;
int half_of_angle(double a)
{
    return a > upperFrom && a < upperTo ? 1 : a > lowerFrom && a < lowerTo ? -1 : 0;
}
// A direction the products below can order.
bool sized(Direction d)
{
    const double size = size_of(d);
    return size >= leastSize && size <= mostSize;
}

// The sign of angle_to's angle of b less that of a, for directions in the
// halves ha and hb (not 0): every angle above the axis is below every one
// under it, and within a half the angles are correctly rounded (and,
// below the axis, shifted by the same stored 2 pi) monotone functions of
// the direction, so directions more than 1e-9 rad apart keep their order
// through the rounding. 0 when they are nearer than that.
constexpr double clearTurn = 1e-9;
int angle_order(Direction a, int ha, Direction b, int hb)
{
    if (ha != hb) return hb > ha ? -1 : 1;
    return turn_sign(a, b, clearTurn);
}

// ccw_order(a0, a1, aB), aB the angle_to of the base point from the
// centre, told without aB where the directions' order is clear; -1 when it
// is not. Angles of directions clear of the axis differ, when they differ,
// by far more than would let the product underflow.
int ccw_order_of_base(const Candidate& c, Point base, double a0, double a1)
{
    // The contact point on the second element first: at a corner along the
    // axes it lies on one, and nothing more is tested.
    const int h1 = half_of_angle(a1);
    if (h1 == 0) return -1;
    const int h0 = half_of_angle(a0);
    if (h0 == 0) return -1;
    const Direction d0 = direction(c.centre, c.t0);
    const Direction d1 = direction(c.centre, c.t1);
    const Direction dB = direction(c.centre, base);
    const int hB = half_of(dB);
    if (hB == 0 || !sized(d0) || !sized(d1)) return -1;
    const int fromA0 = angle_order(d0, h0, dB, hB);  // the sign of aB - a0
    const int fromA1 = angle_order(d1, h1, dB, hB);  // the sign of aB - a1
    if (fromA0 == 0 || fromA1 == 0) return -1;
    if (a1 == a0) return 1;  // a zero product
    return (a1 > a0 ? 1 : -1) * fromA0 * fromA1 > 0 ? 1 : 0;
}

}  // namespace

// When t1's direction lies on the counter-clockwise sweep from t0's to the
// base point's, the base point is not between them going that way round:
// the two are exchanged, so that the arc from start to end passes it.
FilletArc arc_facing(Point base, const Candidate& c, double r)
{
    double a0 = angle_to(c.centre.x, c.centre.y, c.t0.x, c.t0.y);
    double a1 = angle_to(c.centre.x, c.centre.y, c.t1.x, c.t1.y);
    int order = ccw_order_of_base(c, base, a0, a1);
    if (order < 0) order = ccw_order(a0, a1, angle_to(c.centre.x, c.centre.y, base.x, base.y));
    if (order == 1) swap_doubles(a0, a1);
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

namespace {

// The degrees written follow the direction within 5.8e-6 degrees (1.0e-7
// rad: the stored pi's scale, the stored 2 pi's shortfall below the axis,
// the seam at 0): a base point whose direction lies more than 1e-6 rad
// inside an arc of the contact points that sweeps less than half a turn by
// as much, lies inside the arc as written by more than that, widened or
// not, for any widening of 0 or more.
constexpr double clearInside = 1e-6;
bool clearly_within(Point base, const Candidate& c)
{
    if (!(coordTolerance >= 0.0)) return false;  // a negative tolerance narrows the arc
    Direction start = direction(c.centre, c.t0);
    Direction end = direction(c.centre, c.t1);
    const Direction toBase = direction(c.centre, base);
    if (!orderable(start) || !orderable(end) || !orderable(toBase)) return false;
    const int sweep = turn_sign(start, end, clearInside);
    if (sweep == 0) return false;
    if (sweep < 0) {  // the short arc runs from t1 to t0
        const Direction t = start;
        start = end;
        end = t;
    }
    return turn_sign(start, toBase, clearInside) > 0 && turn_sign(toBase, end, clearInside) > 0;
}

}  // namespace

bool short_arc_faces(Point base, const Candidate& c, const FilletArc& arc)
{
    return clearly_within(base, c) || faces_within_tolerance(base, arc);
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

inline bool accepted(Point base, const Candidate& c, const FilletArc& arc, Acceptance acceptance)
{
    if (!is_finite_arc(arc)) return false;
    if (acceptance == Acceptance::FacingBase) return rounds_corner(arc);
    return short_arc_faces(base, c, arc);
}

}  // namespace

bool first_nearer(Point side, Point q1, Point q2)
{
    const double x1 = side.x - q1.x;
    const double y1 = side.y - q1.y;
    const double x2 = side.x - q2.x;
    const double y2 = side.y - q2.y;
    // Each square sum lies within 3 ulps of the exact square of the distance
    // that portable_hypot rounds, when it lies between these bounds (no
    // square overflows, none that counts underflows). Squares a relative
    // 1e-12 apart then have exact distances 4.5e-13 apart, far more than
    // the two roundings to the nearest double: the nearer distance is
    // strictly the smaller double.
    constexpr double least = 1e-280;
    constexpr double most = 1e280;
    constexpr double apart = 1e-12;
    const double s1 = x1 * x1 + y1 * y1;
    const double s2 = x2 * x2 + y2 * y2;
    if (s1 >= least && s2 >= least && s1 <= most && s2 <= most) {
        if (s1 < s2 * (1.0 - apart)) return true;
        if (s1 > s2 * (1.0 + apart)) return false;
    }
    return portable_hypot(x1, y1) < portable_hypot(x2, y2);
}

// Let Q1 and Q2 be the ideal centres, at distance h on either side of the
// line (their bisector). With g the distance of the side point S from it,
// |S - Q2|^2 - |S - Q1|^2 = 4 g h, so the distances differ by 4 g h over
// their sum, which is at most 2 (|S - on| + reach). The centres as formed
// lie within spread and the rounding of the ideal ones, and the distances
// are rounded once more: where 4 g h over that sum exceeds twice those
// errors and the rounding of the two distances, first_nearer is decided.
// g is bounded from below by the projection of S - on on the normal over
// the normal's |nx| + |ny| (at least its length), less the turn times
// |S - on| and the rounding. Every rounding is covered by a relative 1e-13
// of the magnitudes, far above the few ulps of each operation, and the
// factor 3.9 for 4 covers those of the test itself.
int nearer_by_side(Point side, Point on, double nx, double ny, double turn, double h, double reach,
                   double spread)
{
    constexpr double rounding = 1e-13;
    const double px = side.x - on.x;
    const double py = side.y - on.y;
    const double span = std::fabs(px) + std::fabs(py);
    const double along = (px * nx + py * ny) / (std::fabs(nx) + std::fabs(ny));
    const double clear = std::fabs(along) - (turn + rounding) * span;
    const double sum = 2.0 * (span + reach);
    const double scale = std::fabs(on.x) + std::fabs(on.y) + std::fabs(side.x) + std::fabs(side.y) + reach;
    const double error = 2.0 * (spread + rounding * scale) + rounding * sum;
    if (!(clear > 0.0 && 3.9 * h * clear > sum * error)) return 0;  // also for NaN
    return along > 0.0 ? 1 : -1;
}

Chosen choose(Point base, Point nearer, const OtherCrossing* other, const CandidateAt& candidate, double r,
              Acceptance acceptance)
{
    const Candidate first = candidate(nearer);
    Chosen chosen = {Choice::Chosen, arc_of(base, first, r, acceptance), false};
    if (!is_finite_arc(chosen.arc)) {  // never write inf or nan
        chosen.choice = Choice::NotFinite;
        return chosen;
    }
    if (!above_tolerance(r)) return chosen;
    // The nearer candidate can be the fillet of the elements' other
    // crossing: seen from the base point it is then a major arc. One
    // crossing (two lines) is its own other candidate, whose arc is the
    // same and so not accepted either.
    if (!accepted(base, first, chosen.arc, acceptance)) {
        if (!other) {
            chosen.choice = Choice::NoneRounds;
            chosen.nearerAsOne = angles_print_equal(chosen.arc);
            return chosen;
        }
        const Candidate second = candidate((*other)());
        const FilletArc otherArc = arc_of(base, second, r, acceptance);
        if (!accepted(base, second, otherArc, acceptance)) {
            chosen.choice = Choice::NoneRounds;
            chosen.nearerAsOne = angles_print_equal(chosen.arc);
            return chosen;
        }
        chosen.arc = otherArc;
    }
    // Contact points in one direction from the centre: the offset elements
    // as good as touch, and the record would read as a circle.
    if (angles_print_equal(chosen.arc)) chosen.choice = Choice::PrintsAsOne;
    return chosen;
}
