// geom/primitives.cpp: the tolerances and the primitives every construction
// is built from. Each comparison's direction and strictness is deliberate:
// it decides what counts as zero, coincident or on an element.
#include "geom/geom.h"

#include <cmath>
#include <cstdint>
#include <cstring>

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

namespace {

// Where p lies against the circle by circle_gap: -1 inside (a gap below
// -coordTolerance), 0 on it, +1 outside, told from the squared distance
// where that is clear of the two thresholds; 2 where it is not. The
// distance portable_hypot gives and the square root of the square sum lie
// within 3 ulps of each other while the sum is a normal double below 1e300,
// and the gap so formed within a relative 1e-13 of the distance and radius
// of the one circle_gap forms, far above the few ulps of either.
constexpr int gapUnclear = 2;
int gap_side(Point p, const ArcRecord& arc)
{
    const double tolerance = coordTolerance;
    const double dx = p.x - arc.cx;
    const double dy = p.y - arc.cy;
    const double s = dx * dx + dy * dy;
    constexpr double least = 1e-280;
    constexpr double most = 1e300;
    if (!(tolerance >= 0.0 && s > tolerance && s >= least && s <= most)) return gapUnclear;
    const double distance = std::sqrt(s);
    const double gap = distance - arc.r;
    const double error = 1e-13 * (distance + std::fabs(arc.r));
    if (gap < -tolerance - error) return -1;
    if (gap > tolerance + error) return 1;
    if (gap >= -tolerance + error && gap <= tolerance - error) return 0;
    return gapUnclear;  // also for NaN
}

}  // namespace

double circle_side(Point p, const ArcRecord& arc)
{
    const int side = gap_side(p, arc);
    if (side == gapUnclear) return unit_sign(circle_gap(p, arc));
    return side < 0 ? -1.0 : 1.0;
}

bool on_circle(Point p, const ArcRecord& arc)
{
    const int side = gap_side(p, arc);
    if (side == gapUnclear) return circle_gap(p, arc) == 0.0;
    return side == 0;
}

namespace {

// The normal form of a line, as line_as_drawn puts it into the record.
struct DrawnForm {
    double nx, ny, dist;
};

DrawnForm form_drawn(const LineRecord& stored)
{
    const DrawnForm kept = {stored.nx, stored.ny, stored.dist};
    if (!has_direction(stored)) return kept;
    const double dx = stored.x2 - stored.x1;
    const double dy = stored.y2 - stored.y1;
    const double length = portable_hypot(dx, dy);
    DrawnForm line = {-(dy / length), dx / length, 0.0};
    if (line.nx * stored.nx + line.ny * stored.ny < 0.0) {
        line.nx = -line.nx;
        line.ny = -line.ny;
    }
    line.dist = line.nx * stored.x1 + line.ny * stored.y1;
    // An end point too far out for its difference to be finite leaves only
    // the stored form, which keeps the line through its first end point.
    if (!(std::isfinite(line.nx) && std::isfinite(line.ny) && std::isfinite(line.dist))) return kept;
    return line;
}

// The drawn forms last made, one for each of the two lines a run picks: the
// base-point search, the side of the line, the touch test and the rebuild
// each ask for the same line's drawn form again. An entry is taken only for
// the same end points and stored normal, bit for bit, and the same
// coordTolerance (which decides whether the end points coincide): what
// forming the line again reads, so it gives the very same doubles.
struct DrawnEntry {
    bool used;
    double x1, y1, x2, y2, nx, ny, tolerance;
    DrawnForm form;
};
DrawnEntry drawnKept[2];
int drawnNext;

std::uint64_t bits(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

bool made_from(const DrawnEntry& entry, const LineRecord& stored)
{
    return entry.used && bits(entry.x1) == bits(stored.x1) && bits(entry.y1) == bits(stored.y1) &&
           bits(entry.x2) == bits(stored.x2) && bits(entry.y2) == bits(stored.y2) &&
           bits(entry.nx) == bits(stored.nx) && bits(entry.ny) == bits(stored.ny) &&
           bits(entry.tolerance) == bits(coordTolerance);
}

DrawnForm drawn_form(const LineRecord& stored)
{
    if (made_from(drawnKept[0], stored)) return drawnKept[0].form;
    if (made_from(drawnKept[1], stored)) return drawnKept[1].form;
    const DrawnForm form = form_drawn(stored);
    DrawnEntry& entry = drawnKept[drawnNext];
    drawnNext ^= 1;
    entry.used = true;
    entry.x1 = stored.x1;
    entry.y1 = stored.y1;
    entry.x2 = stored.x2;
    entry.y2 = stored.y2;
    entry.nx = stored.nx;
    entry.ny = stored.ny;
    entry.tolerance = coordTolerance;
    entry.form = form;
    return form;
}

}  // namespace

LineRecord line_as_drawn(const LineRecord& stored)
{
    const DrawnForm form = drawn_form(stored);
    LineRecord line = stored;
    line.nx = form.nx;
    line.ny = form.ny;
    line.dist = form.dist;
    return line;
}

double drawn_residue(Point p, const LineRecord& stored)
{
    const DrawnForm line = drawn_form(stored);
    return line.dist - p.x * line.nx - p.y * line.ny;
}

Point point_toward(Point p, const ArcRecord& arc)
{
    const SinCos a = portable_sin_cos(angle_to(arc.cx, arc.cy, p.x, p.y));
    return {arc.cx + arc.r * a.cos, arc.cy + arc.r * a.sin};
}

namespace {

// Let P1 be the first end point, n the stored unit normal and m the normal
// of the line as drawn (computed from the end points' difference and
// turned to agree with n, so that the angle between them is at most a
// quarter turn). The stored residue of p is n.(A - p) for a point A of the
// stored line, the drawn one m.(P1 - p), so they differ by
//     (P1 - p).(n - m) + n.(A - P1),
// at most |P1 - p| |n - m| + |n.(A - P1)|, where n.(A - P1) is how far the
// stored line misses P1. With `turn` a bound on |n - m| (and, where the
// stored line runs through the origin, on its miss of P1 per |P1|), and
// |P1 - p| <= |p.x| + |p.y| + |x1| + |y1|, the difference is at most
//     turn * (|p.x| + |p.y| + 2 (|x1| + |y1|)) + 1e-12 * (|p.x| + |p.y| + 3 (|x1| + |y1|)).
// The second term covers every rounding, each a few ulps (1e-16) of |p|,
// |P1| or a stored or drawn dist (at most |P1| and an ulp): the stored
// normal and intercept from correctly rounded sin, cos and tan (where the
// tangent enters, |ny| >= 1e-6; beyond that no bound is claimed) and its
// miss of P1, the drawn normal (an end points' difference is exact or
// within an ulp of itself, so its direction is within a few ulps of the
// line's), the drawn dist, both residues' evaluation (three roundings each)
// and this bound's own. Every term so exceeds what it bounds by a relative
// 5e-13 at least (the rounding term's hundredfold, the 1e-12 added to a
// turn below 2, and |n - m| never exceeds 2), far above the ulp by which a
// comparison with the bound (the gap of a residue from a threshold) is
// rounded. The turn, by the way normalize_line made the form:
// - An axis normal (nx or ny exactly 0): the line was snapped to the axis
//   through P1 (or, with no snap, drawn exactly along +x), which it then
//   holds exactly.
//   The drawn line meets that axis at the angle a whose tangent is the end
//   points' difference across the axis over the one along it, and
//   |n - m| = 2 sin(a/2) <= tan a. This holds whatever tolerance chose the
//   snap (the one in force when the line was read, not necessarily now),
//   and it is 0 for a line drawn exactly along the axis.
// - A line through the origin (k exactly 0): its normal was turned by the
//   stored quarter turn, 2.68e-8 short of pi/2, and the stored line misses
//   P1 by as much times |P1|; with a wrap's 7.18e-9, 3.5e-8 covers both.
// - Otherwise the direction angle is within 1e-15 rad of the end points'
//   direction (a correctly rounded atan2 of differences rounded by an ulp;
//   the rounding term holds that), less the stored 2 pi's shortfall of
//   7.18e-9 where it was wrapped: every angle below 3.14159264 (6.2831853 -
//   pi, less a margin) is not wrapped.
// An infinite or NaN term (a far end point, no bound claimed, or an axis
// line whose end points coincide, which is its own drawn line) makes the
// bound infinite or NaN, and every test then forms the drawn line: each
// takes the stored residue only where its gap is more than the bound.
constexpr double rounding = 1e-12;
constexpr double quarterTurnTurn = 3.5e-8;
constexpr double wrapTurn = 7.3e-9;
constexpr double unwrappedBelow = 3.14159264;

void set_stored_error(LineRecord& line, double turn)
{
    line.errorPerReach = turn + rounding;
    line.errorBase = (2.0 * turn + 3.0 * rounding) * (std::fabs(line.x1) + std::fabs(line.y1));
}

}  // namespace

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
        set_stored_error(line, std::fabs(line.x2 - line.x1) / std::fabs(line.y2 - line.y1));
        return;
    }
    if (std::fabs(s) < fineTolerance) {
        line.nx = 0.0;
        line.ny = line.y1 < 0.0 ? -1.0 : 1.0;
        line.dist = std::fabs(line.y1);
        set_stored_error(line, std::fabs(line.y2 - line.y1) / std::fabs(line.x2 - line.x1));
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
    double turn = k == 0.0 ? quarterTurnTurn : theta < unwrappedBelow ? 0.0 : wrapTurn;
    // An exact axis normal (theta exactly 0 with no snap) is the axis line
    // through P1 itself; a steep normal gets no bound.
    if (line.nx == 0.0) turn = 0.0;
    else if (!(std::fabs(line.ny) >= 1e-6)) turn = HUGE_VAL;
    set_stored_error(line, turn);
}
