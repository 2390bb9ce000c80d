// tests/property_test.cpp: seeded random corners of every kind, the hard
// ones among them (near-parallel lines drawn from far end points, short
// lines, near-tangent elements, nearly concentric and nearly touching
// circles, side points far from the corner). The test has a solver of its
// own, plain geometry rather than the constructions' formulas, and asserts
// for every corner the outcome it predicts: the radius tests first (too
// small when a larger radius would pass them, too large otherwise), then
// the rule that a fillet's arc facing the base point sweeps less than half a
// turn. A corner too near a boundary of that decision is skipped. Every
// success touches both elements as drawn, has its centre on the side
// point's side of each, ends at its contact points and sweeps towards the
// base point; an arc rebuilt from the lines as drawn need only pass the base
// point's direction widened by the angle that the coordinate tolerance
// subtends there. Every corner is also run with each line drawn the other
// way and with the two elements exchanged: the outcome must not change. A
// message 1 or 6 that names the radius that fits gives the arc at the same
// base point when the corner is run again with that radius as "/R" reads
// its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "app/run.h"
#include "decimal/radius_text.h"
#include "fillet/fillet.h"
#include "geom/base_point.h"
#include "geom/elements.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr int casesPerFamily = 3000;
constexpr int attemptsPerFamily = 30000;
// Margins from the boundaries of the decision: a length relative to the
// corner's size, and an angle in degrees.
constexpr double lengthMargin = 1e-6;
// For a line and a circle, whose radius tests the tool also makes on the
// line as drawn, a radius test is decided much nearer its boundary: a few
// ulps of the tool's arithmetic, plus, on the failing side, the turn of the
// stored direction, with which a radius that does not fit may still pass.
constexpr double fineLengthMargin = 1e-11;
// The stored direction of a line whose angle is negative is taken with the
// rounded 6.2831853: the line turns by this much about its first end point.
constexpr double storedTurn = 2 * pi - 6.2831853;
constexpr double sweepMargin = 1e-3;
// An arc this short may be written with start and end angles that print the
// same (seven significant digits resolve 1e-4 degrees above 100); the tool
// then reports a failure, which side of the rounding it falls on being a
// matter of a few ulps.
constexpr double printMargin = 2.5e-4;
// For two lines that outcome is predicted (status 3: as good as parallel)
// from the angles the tool computes, which the prediction knows to this
// many degrees (the stored directions turn a line by 4e-7 degrees).
constexpr double printedAngleMargin = 1e-6;
// Two lines closer than this in direction are taken as parallel, and the
// stored directions move that by 1.4e-8 rad.
constexpr double parallelMargin = 1.5e-7;

// The layer group's scale of the corners being run (the tolerances are its
// multiples), and whether their arcs must touch the lines as drawn within
// the coordinate tolerance and agree from one drawing to the next within
// what that tolerance at each line moves the centre, with no allowance for
// a stored direction's turn: the families of long lines, whose stored forms
// the rounded constants turn by more than the tolerance at their far ends.
double layerScale = 1;
bool withinToleranceOnly = false;
// Arithmetic on coordinates up to this many times the corner's size.
constexpr double roundingPerSize = 1e-13;

class Random {
public:
    explicit Random(std::uint64_t seed) : gen_(seed) {}
    double uniform(double lo, double hi)
    {
        const double unit = static_cast<double>(gen_() >> 11) * 0x1p-53;
        return lo + (hi - lo) * unit;
    }
    // lo to hi, evenly in the logarithm.
    double spread(double lo, double hi) { return lo * std::pow(hi / lo, uniform(0, 1)); }
    bool coin() { return (gen_() >> 63) != 0; }
    double sign() { return coin() ? 1.0 : -1.0; }

private:
    std::mt19937_64 gen_;
};

struct Vec {
    double x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
double length(Vec a) { return std::hypot(a.x, a.y); }
Vec polar(double r, double a) { return {r * std::cos(a), r * std::sin(a)}; }
Vec unit(Vec a) { return (1 / length(a)) * a; }
double degrees(Vec a) { return std::atan2(a.y, a.x) * 180.0 / pi; }

// An element as plain geometry: a line drawn from p to q, or a circle about
// p of radius r.
struct Element {
    bool isLine;
    Vec p, q;
    double r;

    static Element line(Vec from, Vec to) { return {true, from, to, 0}; }
    static Element circle(Vec centre, double radius) { return {false, centre, {0, 0}, radius}; }

    Vec u() const { return unit(q - p); }
    // Unsigned distance of x from the element.
    double distance(Vec x) const { return isLine ? std::fabs(cross(u(), x - p)) : std::fabs(length(x - p) - r); }
    // Which side of the element x is on: left of a line, outside a circle.
    bool side(Vec x) const { return isLine ? cross(u(), x - p) > 0 : length(x - p) > r; }
    // The point where a circle about c touches the element.
    Vec contact(Vec c) const { return isLine ? p + dot(c - p, u()) * u() : p + (r / length(c - p)) * (c - p); }
};

struct Corner {
    Element a, b;
    Vec base, side;
    double r;
};

double scale_of(const Corner& c)
{
    double s = 1 + c.r + length(c.base);
    const Element* elements[] = {&c.a, &c.b};
    for (const Element* e : elements) s = std::max(s, e->isLine ? length(e->q - e->p) : e->r);
    return s;
}

// A stored line's direction is taken with the rounded 6.2831853 where its
// angle is negative, which turns the line by up to 2 pi - 6.2831853 about
// its first end point. How far that can move the fillet about centre: each
// line's shift at its contact point, magnified by the angle at which the
// offset elements cross there.
double stored_turn_shift(const Corner& c, Vec centre)
{
    const Element* elements[] = {&c.a, &c.b};
    double shift = 0;
    for (const Element* e : elements)
        if (e->isLine) shift += storedTurn * length(e->contact(centre) - e->p);
    if (c.a.isLine && c.b.isLine) return shift / std::fabs(cross(c.a.u(), c.b.u()));
    const Element& line = c.a.isLine ? c.a : c.b;
    const Element& circle = c.a.isLine ? c.b : c.a;
    if (!line.isLine) return 0;
    const Vec radial = centre - circle.p;
    return shift * length(radial) / std::fabs(dot(line.u(), radial));
}

// How far the fillet's centre moves when a line moves by one unit across
// itself: by the angle at which the offset elements cross there.
double magnification(const Corner& c, Vec centre)
{
    if (c.a.isLine && c.b.isLine) return 1 / std::fabs(cross(c.a.u(), c.b.u()));
    const Element& line = c.a.isLine ? c.a : c.b;
    const Element& circle = c.a.isLine ? c.b : c.a;
    if (!line.isLine) return 1;
    const Vec radial = centre - circle.p;
    return length(radial) / std::fabs(dot(line.u(), radial));
}

// Degrees on the counter-clockwise turn from `from` to `to`, in [0, 360).
double ccw_degrees(double from, double to)
{
    const double d = std::fmod(to - from, 360.0);
    return d < 0 ? d + 360.0 : d;
}

// The sweep of the arc about centre between its contact points that faces
// the base point.
double sweep_facing_base(const Corner& c, Vec centre)
{
    const double a0 = degrees(c.a.contact(centre) - centre);
    const double a1 = degrees(c.b.contact(centre) - centre);
    const double sweep = ccw_degrees(a0, a1);
    return ccw_degrees(a0, degrees(c.base - centre)) <= sweep ? sweep : 360.0 - sweep;
}

// A quantity linear in the radius R: at0 + slope * R.
struct Linear {
    double at0, slope;
    double at(double r) const { return at0 + slope * r; }
};

// The conditions for the offset elements (each moved by R towards the side
// point) to cross in two points, each a quantity that must be positive: the
// offset radii positive; the offset line nearer the circle's centre than the
// offset radius; the distance of two centres between the difference and the
// sum of the offset radii. With the sides fixed each is linear in R. Centres
// closer than the square root of the coordinate tolerance count as
// concentric (d = 0).
int radius_tests(const Corner& c, Linear (&out)[5])
{
    if (c.a.isLine) {  // a line and a circle
        const Element& circle = c.b;
        const double sign = c.a.side(c.side) ? 1.0 : -1.0;
        const double u = sign * cross(c.a.u(), circle.p - c.a.p);  // > 0 on the side point's side
        const double s = circle.side(c.side) ? 1.0 : -1.0;
        // The offset radius rr = r + sR > 0, and |u - R|, the distance of the
        // circle's centre from the offset line, below rr.
        out[0] = {circle.r, s};
        out[1] = {circle.r - u, s + 1};
        out[2] = {circle.r + u, s - 1};
        return 3;
    }
    const Vec w = c.b.p - c.a.p;
    const double d = dot(w, w) <= coordTolerance ? 0.0 : length(w);
    const double sa = c.a.side(c.side) ? 1.0 : -1.0;
    const double sb = c.b.side(c.side) ? 1.0 : -1.0;
    out[0] = {c.a.r, sa};
    out[1] = {c.b.r, sb};
    out[2] = {d - c.a.r + c.b.r, -(sa - sb)};  // ra - rb < d
    out[3] = {d + c.a.r - c.b.r, sa - sb};     // rb - ra < d
    out[4] = {c.a.r + c.b.r - d, sa + sb};     // ra + rb > d
    return 5;
}

// The element moved by r towards the side point: a line along its normal,
// a circle to the radius r larger outside, r smaller inside.
Element offset(const Element& e, Vec side, double r)
{
    Element moved = e;
    if (e.isLine) {
        const Vec n = {-e.u().y, e.u().x};
        const Vec shift = (e.side(side) ? r : -r) * n;
        moved.p = e.p + shift;
        moved.q = e.q + shift;
    } else {
        moved.r = e.side(side) ? e.r + r : e.r - r;
    }
    return moved;
}

// Whether the offset elements of radius R cross in two points, straight
// from the geometry; the crossings when they do.
bool offsets_cross(const Corner& c, double r, Vec (&out)[2])
{
    const Element a = offset(c.a, c.side, r);
    const Element b = offset(c.b, c.side, r);
    if (!(b.r > 0) || (!a.isLine && !(a.r > 0))) return false;
    if (a.isLine) {
        // From the foot of the circle's centre on the offset line, which
        // stays accurate for a line drawn from far away.
        const Vec u = a.u();
        const Vec foot = a.p + dot(b.p - a.p, u) * u;
        const double t = length(b.p - foot);
        const double disc = (b.r - t) * (b.r + t);
        if (!(disc > 0)) return false;
        out[0] = foot + std::sqrt(disc) * u;
        out[1] = foot - std::sqrt(disc) * u;
        return true;
    }
    const Vec w = b.p - a.p;
    if (dot(w, w) <= coordTolerance) return false;  // concentric within the tolerance
    const double d = length(w);
    const double along = (d * d + a.r * a.r - b.r * b.r) / (2 * d);
    const double h2 = a.r * a.r - along * along;
    if (!(h2 > 0)) return false;
    const Vec e = (1 / d) * w;
    const Vec mid = a.p + along * e;
    out[0] = mid + std::sqrt(h2) * Vec{-e.y, e.x};
    out[1] = mid - std::sqrt(h2) * Vec{-e.y, e.x};
    return true;
}

// The fillet circle of two lines: the crossing of the lines moved by R
// towards the side point.
Vec line_line_centre(const Corner& c)
{
    const Vec p0 = offset(c.a, c.side, c.r).p;
    const Vec p1 = offset(c.b, c.side, c.r).p;
    const Vec u0 = c.a.u();
    const Vec u1 = c.b.u();
    return p0 + (cross(p1 - p0, u1) / cross(u0, u1)) * u0;
}

struct Prediction {
    bool decided;  // false when the corner is too near a boundary of the decision
    StatusCode status;
    Vec centre;    // for Ok
};

const Prediction undecided = {false, Ok, {0, 0}};

// The direction of v in degrees as the tool computes it: a negative angle is
// brought up by the rounded 6.2831853 and divided by the rounded pi.
double tool_degrees(Vec v)
{
    double a = std::atan2(v.y, v.x);
    if (a < 0) a += 6.2831853;
    return a / 3.1415927 * 180.0;
}

// An angle as the arc record's "%e" field reads back.
double as_printed(double degrees)
{
    char buf[32];
    const std::to_chars_result end = std::to_chars(buf, buf + sizeof buf, degrees, std::chars_format::scientific, 6);
    double value = 0;
    std::from_chars(buf, end.ptr, value, std::chars_format::scientific);
    return value;
}

// Whether the two angles print as the same direction (0 and 360 being
// one): 1 or 0, or -1 when an angle lies within the margin of a rounding
// boundary of the print or of 0.
int print_as_one(double a0, double a1)
{
    for (double a : {a0, a1})
        if (as_printed(a - printedAngleMargin) != as_printed(a + printedAngleMargin) || a < printedAngleMargin ||
            a > 360.0 - 1e-5 - printedAngleMargin)
            return -1;
    const double gap = std::fabs(as_printed(a1) - as_printed(a0));
    return gap == 0.0 || gap == 360.0 ? 1 : 0;
}

// The angle in degrees that the coordinate tolerance subtends at the base
// point's distance from centre.
double tolerance_angle(const Corner& c, Vec centre)
{
    return std::atan2(coordTolerance, length(c.base - centre)) * 180.0 / pi;
}

// The short arc about centre between its contact points passes the base
// point's direction once widened on each side by the tolerance angle: the
// test of an arc rebuilt from a line as drawn.
bool faces_base_within_tolerance(const Corner& c, Vec centre)
{
    const double a0 = degrees(c.a.contact(centre) - centre);
    const double a1 = degrees(c.b.contact(centre) - centre);
    double start = a0;
    double sweep = ccw_degrees(a0, a1);
    if (sweep >= 180.0) {
        start = a1;
        sweep = 360.0 - sweep;
    }
    const double widen = tolerance_angle(c, centre);
    return ccw_degrees(start - widen, degrees(c.base - centre)) <= sweep + 2 * widen;
}

// The radii that pass every radius test, (lower, upper); none when lower >= upper.
void passing_radii(const Linear* tests, int n, double& lower, double& upper)
{
    lower = -infinity;
    upper = infinity;
    for (int i = 0; i < n; ++i) {
        const Linear& t = tests[i];
        if (t.slope > 0) lower = std::max(lower, -t.at0 / t.slope);
        if (t.slope < 0) upper = std::min(upper, -t.at0 / t.slope);
        if (t.slope == 0 && !(t.at0 > 0)) upper = -infinity;
    }
}

Prediction predict(const Corner& c)
{
    const double margin = lengthMargin * scale_of(c);
    auto sweep_ok = [](double sweep) {
        return std::min(sweep, 360.0 - sweep) > printMargin && std::fabs(sweep - 180.0) > sweepMargin;
    };
    if (c.a.isLine && c.b.isLine) {
        const Vec centre = line_line_centre(c);
        const double sweep = sweep_facing_base(c, centre);
        if (std::fabs(sweep - 180.0) < sweepMargin) return undecided;
        if (std::min(sweep, 360.0 - sweep) > printMargin) return {true, Ok, centre};
        // Nearly flat: the arc's angles may print as one, which the tool
        // reports as lines as good as parallel.
        if (std::fabs(cross(c.a.u(), c.b.u())) < parallelMargin) return undecided;
        const int one = print_as_one(tool_degrees(c.a.contact(centre) - centre), tool_degrees(c.b.contact(centre) - centre));
        if (one < 0) return undecided;
        return {true, one ? BasePointNotAtIntersection : Ok, centre};
    }

    Linear tests[5];
    const int n = radius_tests(c, tests);
    double slack = infinity;
    for (int i = 0; i < n; ++i) slack = std::min(slack, tests[i].at(c.r));
    double slackMargin = margin;
    if (c.a.isLine) {
        // The turned line moves by the turn times the distance of the
        // circle's centre's foot from its first end point.
        const double turned = storedTurn * std::fabs(dot(c.b.p - c.a.p, c.a.u()));
        slackMargin = fineLengthMargin * scale_of(c) + (slack < 0 ? turned : 0.0);
    }
    if (std::fabs(slack) < slackMargin) return undecided;
    if (slack < 0) {
        double lower, upper;
        passing_radii(tests, n, lower, upper);
        if (std::fabs(c.r - lower) < margin || std::fabs(c.r - upper) < margin || std::fabs(upper - lower) < margin)
            return undecided;
        const bool larger = lower < upper && c.r < lower;
        return {true, larger ? RadiusTooSmall : RadiusTooLarge, {0, 0}};
    }

    Vec candidates[2];
    if (!offsets_cross(c, c.r, candidates)) return undecided;  // the forms and the geometry disagree at a boundary
    const double d0 = length(candidates[0] - c.side);
    const double d1 = length(candidates[1] - c.side);
    if (std::fabs(d0 - d1) < margin) return undecided;
    const Vec nearer = d0 < d1 ? candidates[0] : candidates[1];
    const Vec other = d0 < d1 ? candidates[1] : candidates[0];
    const double nearSweep = sweep_facing_base(c, nearer);
    const double otherSweep = sweep_facing_base(c, other);
    if (!sweep_ok(nearSweep)) return undecided;
    if (nearSweep >= 180.0 && !sweep_ok(otherSweep)) return undecided;
    const int strict = nearSweep < 180.0 ? 0 : otherSweep < 180.0 ? 1 : 2;
    // Where the line's stored direction gives no fillet, the line as drawn
    // is tried with the base point's direction widened by the tolerance
    // angle: a corner whose candidates that widening chooses otherwise lies
    // within the tolerance of the decision.
    if (c.a.isLine) {
        const int widened = faces_base_within_tolerance(c, nearer) ? 0 : faces_base_within_tolerance(c, other) ? 1 : 2;
        if (widened != strict) return undecided;
    }
    if (strict == 0) return {true, Ok, nearer};
    if (strict == 1) return {true, Ok, other};
    return {true, BasePointNotAtIntersection, {0, 0}};
}

// Some larger radius passes every radius test, or none, straight from the
// geometry of the offset elements.
void check_larger_radii(const Corner& c, StatusCode status)
{
    Linear tests[5];
    const int n = radius_tests(c, tests);
    double lower, upper;
    passing_radii(tests, n, lower, upper);
    Vec crossings[2];
    if (status == RadiusTooSmall) {
        const double top = std::isfinite(upper) ? upper : lower + 1 + std::fabs(lower);
        EXPECT_TRUE(offsets_cross(c, (lower + top) / 2, crossings)) << "no larger radius fits";
        return;
    }
    const double larger[] = {c.r * (1 + 1e-4), c.r * 1.1, c.r * 2, c.r * 10, c.r * 1000};
    for (double r : larger) EXPECT_FALSE(offsets_cross(c, r, crossings)) << "radius " << r << " fits";
}

void store(const Corner& c)
{
    reset_elements();
    coordTolerance = baseCoordTolerance * layerScale;
    fineTolerance = baseFineTolerance * layerScale;
    const Element* elements[] = {&c.a, &c.b};
    for (const Element* e : elements) {
        if (e->isLine) {
            LineRecord& line = lineTable[lineCount++];
            line = {e->p.x, e->p.y, e->q.x, e->q.y, 0, 0, 0, 0, 0, 0};
            normalize_line(line);
        } else {
            arcTable[arcCount++] = {e->p.x, e->p.y, e->r, 0.0, 6.2831854};
        }
    }
    hnPoint1 = {c.base.x, c.base.y};
    hnPoint2 = {c.side.x, c.side.y};
    radius = c.r;
}

void check_arc(const Corner& c, const Prediction& expected, const FilletArc& arc, bool rebuilt)
{
    const Vec centre = {arc.cx, arc.cy};
    // The stored forms of pi move the angles by a few millionths of a degree.
    const double eps = coordTolerance + 1e-5 * (1.0 + c.r);
    EXPECT_EQ(c.r, arc.r);
    const Element* elements[] = {&c.a, &c.b};
    for (const Element* e : elements) {
        // Tangent to the element as drawn: the centre R from the line through
        // its end points, r + R or |r - R| from a circle's centre.
        if (e->isLine) {
            const double rounding = (withinToleranceOnly ? roundingPerSize : 1e-9) * scale_of(c);
            EXPECT_NEAR(c.r, e->distance(centre), coordTolerance + rounding) << "line";
        } else {
            const double reach = length(centre - e->p);
            EXPECT_NEAR(e->side(c.side) ? e->r + c.r : e->r - c.r, reach, eps) << "circle";
        }
        EXPECT_EQ(e->side(c.side), e->side(centre)) << (e->isLine ? "line" : "circle");
    }
    // The arc's ends are its contact points, one on each element.
    const Vec start = centre + polar(c.r, arc.startAngle * pi / 180.0);
    const Vec end = centre + polar(c.r, arc.endAngle * pi / 180.0);
    const bool straight = c.a.distance(start) < eps && c.b.distance(end) < eps;
    const bool crossed = c.b.distance(start) < eps && c.a.distance(end) < eps;
    EXPECT_TRUE(straight || crossed) << "start " << arc.startAngle << " end " << arc.endAngle;

    // The counter-clockwise sweep from start to end passes the base point's
    // direction and is a rounding: more than nothing, less than half a turn.
    // An arc rebuilt from the lines as drawn is the short arc between its
    // contact points and need pass that direction only once widened by the
    // tolerance angle on each side.
    const double sweep = ccw_degrees(arc.startAngle, arc.endAngle);
    if (rebuilt) {
        const double widen = tolerance_angle(c, centre);
        EXPECT_LE(ccw_degrees(arc.startAngle - widen, degrees(c.base - centre)), sweep + 2 * widen + 1e-4)
            << "rebuilt arc, start " << arc.startAngle << " end " << arc.endAngle;
    } else {
        EXPECT_LE(ccw_degrees(arc.startAngle, degrees(c.base - centre)), sweep + 1e-4);
    }
    EXPECT_GT(sweep, 0.0);
    EXPECT_LT(sweep, 180.0);

    // The centre is the nearer candidate unless its arc facing the base point
    // sweeps half a turn or more. (Two lines have one candidate; lines drawn
    // from far end points may move it along the bisector within the
    // tolerance of tangency, so it is checked by tangency alone.)
    // A stored direction may move the centre along the elements besides.
    if (!c.a.isLine || !c.b.isLine) {
        // A long line's arc placed by its stored form touches it within the
        // tolerance, which the crossing's angle magnifies along it.
        const double moved = rebuilt                ? 0.0
                             : withinToleranceOnly ? coordTolerance * magnification(c, expected.centre)
                                                   : stored_turn_shift(c, expected.centre);
        EXPECT_NEAR(expected.centre.x, centre.x, eps + moved);
        EXPECT_NEAR(expected.centre.y, centre.y, eps + moved);
    }
}

struct Tally {
    int byStatus[8] = {};
    int named[8] = {};   // messages 1 and 6 that name the radius that fits
    // Of those messages: where some radius from R x 1e-6 to R x 1e6 gives
    // the arc, and how many of those name one; and why the others name none.
    int fits = 0, fitsNamed = 0;
    int noPassingRadius = 0;  // no radius passes every radius test
    int noArcThere = 0;       // radii pass the tests, but none tried rounds the corner at the base point
    int holeAtEnd = 0;        // some radius fits, but none within the steps tried from the end
    int skipped = 0;  // corners within a margin of a boundary of the decision
    int rebuilt = 0;  // arcs rebuilt from the lines as drawn, over every form
};

// The same corner with the first, the second or both lines drawn the other
// way, and with the two elements exchanged where they are of one kind.
int variants_of(const Corner& c, Corner (&out)[5])
{
    const auto reversed = [](Element e) {
        if (e.isLine) std::swap(e.p, e.q);
        return e;
    };
    int n = 0;
    out[n++] = c;
    if (c.a.isLine) out[n++] = {reversed(c.a), c.b, c.base, c.side, c.r};
    if (c.b.isLine) out[n++] = {c.a, reversed(c.b), c.base, c.side, c.r};
    if (c.a.isLine && c.b.isLine) out[n++] = {reversed(c.a), reversed(c.b), c.base, c.side, c.r};
    if (c.a.isLine == c.b.isLine) out[n++] = {c.b, c.a, c.base, c.side, c.r};
    return n;
}

struct Outcome {
    StatusCode status;
    FilletArc arc;
    bool rebuilt;
    bool atBase;  // the base-point search took the corner generated as the base point
    RadiusHint hint;  // for messages 1 and 6
};

Outcome construct(const Corner& c)
{
    store(c);
    resultArc = FilletArc{};
    basePoint = {c.side.x, c.side.y};
    // The run's order: the base point, then the construction the counts choose.
    const bool twoLines = c.a.isLine && c.b.isLine;
    StatusCode status = find_base_point(twoLines ? baseModeLines : baseModeArcs);
    bool rebuilt = false;
    if (status == Ok) {
        const FilletOutcome got = twoLines                  ? fillet_line_line(c.r, resultArc)
                                  : c.a.isLine || c.b.isLine ? fillet_line_arc(c.r, resultArc)
                                                             : fillet_arc_arc(c.r, resultArc);
        status = got.status;
        rebuilt = got.rebuilt;
    }
    const bool atBase = basePoint.x == c.base.x && basePoint.y == c.base.y;
    RadiusHint hint = {};
    if (status == RadiusTooLarge || status == RadiusTooSmall) {
        // The run's own path, which names the radius that fits after these.
        radiusHint = RadiusHint{};
        EXPECT_EQ(status, construct_fillet());
        hint = radiusHint;
    }
    return {status, resultArc, rebuilt, atBase, hint};
}

// Whether some radius from R x 1e-6 to R x 1e6 that passes every radius
// test gives the arc: 60 spread evenly in the logarithm.
bool some_radius_fits(const Corner& c, double lower, double upper)
{
    const double lo = std::max(lower, c.r * 1e-6);
    const double hi = std::min(upper, c.r * 1e6);
    if (!(lo > 0 && lo < hi)) return false;
    for (int i = 0; i < 60; ++i) {
        Corner tried = c;
        tried.r = lo * std::pow(hi / lo, (i + 0.5) / 60);
        if (construct(tried).status == Ok) return true;
    }
    return false;
}

// A message that names a radius: the same corner run with the radius its
// text reads back as gives the arc, at the same base point.
void check_named_radius(const Corner& c, const Outcome& got)
{
    if (got.hint.size == 0) return;
    Corner again = c;
    again.r = read_back_short_decimal(got.hint.text, got.hint.size);
    EXPECT_TRUE(got.status == RadiusTooLarge ? again.r < c.r : again.r > c.r) << again.r;
    const Outcome named = construct(again);
    EXPECT_EQ(Ok, named.status) << "radius named " << again.r;
    EXPECT_TRUE(named.atBase);
}

Vec arc_point(const FilletArc& arc, double angle)
{
    return Vec{arc.cx, arc.cy} + polar(arc.r, angle * pi / 180.0);
}

// How much farther than the centre a contact point moves when the centre
// moves: on a circle, by its radius over the centre's distance from the
// circle's centre (a fillet inside a circle hardly smaller than itself swings
// its contact point round with the least move of its centre).
double contact_lever(const Corner& c, Vec centre)
{
    double lever = 1;
    const Element* elements[] = {&c.a, &c.b};
    for (const Element* e : elements)
        if (!e->isLine) lever = std::max(lever, e->r / length(centre - e->p));
    return lever;
}

// Two arcs of one corner drawn in different ways: their centres, and their
// start and end points (the contact points, in the same counter-clockwise
// order), within the bounds of each other.
void expect_same_arc(const FilletArc& x, const FilletArc& y, double centreBound, double contactBound)
{
    EXPECT_LE(length(Vec{x.cx, x.cy} - Vec{y.cx, y.cy}), centreBound) << "centre";
    EXPECT_LE(length(arc_point(x, x.startAngle) - arc_point(y, y.startAngle)), contactBound) << "start";
    EXPECT_LE(length(arc_point(x, x.endAngle) - arc_point(y, y.endAngle)), contactBound) << "end";
}

// Runs the construction on corners of one family, each drawn in every way,
// and asserts each outcome.
template <typename Make>
Tally run_family(std::uint64_t seed, Make make)
{
    Random rnd(seed);
    Tally tally;
    coordTolerance = baseCoordTolerance * layerScale;
    fineTolerance = baseFineTolerance * layerScale;
    int decided = 0;
    int forms = 0;
    for (int attempt = 0; attempt < attemptsPerFamily && decided < casesPerFamily; ++attempt) {
        Corner c;
        if (!make(rnd, c)) continue;
        Corner variants[5];
        const int n = variants_of(c, variants);
        Prediction expected[5];
        bool decidedAll = true;
        for (int i = 0; i < n && decidedAll; ++i) {
            expected[i] = predict(variants[i]);
            decidedAll = expected[i].decided && expected[i].status == expected[0].status;
        }
        // With two arcs all corners are tried on the first before the
        // second: exchanged, another corner of the rectangle that lies on the
        // other arc within the tolerance becomes the base point.
        Outcome outcomes[5];
        for (int i = 0; i < n && decidedAll; ++i) {
            outcomes[i] = construct(variants[i]);
            decidedAll = outcomes[i].atBase || outcomes[i].status == BasePointNotAtIntersection;
        }
        if (!decidedAll) {
            ++tally.skipped;
            continue;
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << " attempt " << attempt);
        Outcome first = {};
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(testing::Message() << "drawn as form " << i);
            const Outcome& got = outcomes[i];
            EXPECT_EQ(expected[i].status, got.status);
            if (got.status == Ok && expected[i].status == Ok) check_arc(variants[i], expected[i], got.arc, got.rebuilt);
            check_named_radius(variants[i], got);
            if (got.rebuilt) ++tally.rebuilt;
            if (i == 0) first = got;
            // However the corner is drawn, a message names the same radius.
            if (i > 0 && got.status == first.status) {
                EXPECT_EQ(std::string(first.hint.text, static_cast<std::size_t>(first.hint.size)),
                          std::string(got.hint.text, static_cast<std::size_t>(got.hint.size)));
            }
            if (i > 0 && got.status == Ok && first.status == Ok) {
                // Arcs rebuilt from the lines as drawn agree within the
                // tolerance; one that a stored direction placed may be
                // moved by its turn besides, and its contact points by more.
                const Vec centre = {got.arc.cx, got.arc.cy};
                double shift = 0;
                if (withinToleranceOnly)
                    shift = 2 * coordTolerance * magnification(c, centre) + roundingPerSize * scale_of(c);
                else {
                    if (!first.rebuilt) shift += stored_turn_shift(variants[0], centre);
                    if (!got.rebuilt) shift += stored_turn_shift(variants[i], centre);
                }
                expect_same_arc(first.arc, got.arc, coordTolerance + shift,
                                coordTolerance + shift * contact_lever(c, centre));
            }
        }
        // The prediction gives these only for a failed radius test.
        if (expected[0].status == RadiusTooSmall || expected[0].status == RadiusTooLarge)
            check_larger_radii(c, expected[0].status);
        if (testing::Test::HasFailure()) return tally;
        ++tally.byStatus[expected[0].status];
        tally.named[expected[0].status] += outcomes[0].hint.size > 0;
        if (outcomes[0].status == RadiusTooLarge || outcomes[0].status == RadiusTooSmall) {
            Linear tests[5];
            double lower, upper;
            passing_radii(tests, radius_tests(c, tests), lower, upper);
            const bool named = outcomes[0].hint.size > 0;
            const bool fits = named || some_radius_fits(c, lower, upper);
            tally.fits += fits;
            tally.fitsNamed += fits && named;
            if (!named) ++(fits ? tally.holeAtEnd : lower < upper ? tally.noArcThere : tally.noPassingRadius);
        }
        ++decided;
        forms = n;
    }
    EXPECT_EQ(casesPerFamily, decided);
    std::printf("family %llu (layer scale %g): %d corners compared, each drawn %d ways (%d arcs rebuilt from the lines as drawn); "
                "%d skipped within the margins\n",
                static_cast<unsigned long long>(seed), layerScale, decided, forms, tally.rebuilt, tally.skipped);
    if (tally.byStatus[RadiusTooLarge] + tally.byStatus[RadiusTooSmall] > 0) {
        std::printf("    messages 1 and 6 naming the radius that fits: %d of %d and %d of %d; some radius fits %d, of "
                    "which %d named; none named: %d with no passing radius, %d with no arc at the radii that pass, "
                    "%d with an arc beyond the steps tried\n",
                    tally.named[RadiusTooLarge], tally.byStatus[RadiusTooLarge], tally.named[RadiusTooSmall],
                    tally.byStatus[RadiusTooSmall], tally.fits, tally.fitsNamed, tally.noPassingRadius,
                    tally.noArcThere, tally.holeAtEnd);
    }
    // Nine in ten of the messages whose corner some radius fits name one.
    EXPECT_GE(tally.fitsNamed, 0.9 * tally.fits);
    return tally;
}

// A side point off both elements by a clear margin, in a random direction
// from the base point, at most `reach` away.
bool pick_side(Random& rnd, Corner& c, double reach)
{
    c.side = c.base + polar(rnd.uniform(0.02, 1.0) * reach, rnd.uniform(0, 2 * pi));
    return c.a.distance(c.side) > 0.05 && c.b.distance(c.side) > 0.05;
}

// Near an axis a line is taken as exactly on it through its first end
// point: kept clear of that for lines drawn from far away.
bool clear_of_axes(double direction)
{
    return std::fabs(std::cos(direction)) > 1e-3 && std::fabs(std::sin(direction)) > 1e-3;
}

// A line through x along direction, drawn between the two distances from x
// (either way round).
Element line_through(Random& rnd, Vec x, double direction, double back, double ahead)
{
    const Vec u = polar(1, direction);
    const Vec from = x - back * u;
    const Vec to = x + ahead * u;
    return rnd.coin() ? Element::line(from, to) : Element::line(to, from);
}

// Two elements through a base point that meet at a clear angle.
double clear_angle(Random& rnd, double direction)
{
    return direction + rnd.sign() * rnd.uniform(0.2, pi - 0.2);
}

Vec somewhere(Random& rnd)
{
    return {rnd.uniform(-100, 100), rnd.uniform(-100, 100)};
}

// Runs a family of long lines at each of the layer scales 1e-3, 1 and 1e3.
template <typename Make>
void run_long_families(std::uint64_t seed, Make make)
{
    withinToleranceOnly = true;
    for (double scale : {1e-3, 1.0, 1e3}) {
        layerScale = scale;
        const Tally tally = run_family(seed, make);
        EXPECT_GT(tally.byStatus[Ok], 0) << "layer scale " << scale;
        ++seed;
    }
    layerScale = 1;
    withinToleranceOnly = false;
}

// A long line, 1e4 to 1e7, with the corner at one of its ends, pointing
// anywhere (the stored direction of one pointing below +x is taken with
// the rounded 2 pi): through the origin, the corner at its far end or at
// the origin itself, or anywhere. Set c.base; the line is drawn either way.
bool long_line(Random& rnd, Corner& c, double& direction)
{
    direction = rnd.uniform(0, 2 * pi);
    if (!clear_of_axes(direction)) return false;
    const Vec u = polar(1, direction);
    const double length = rnd.spread(1e4, 1e7);
    const int where = static_cast<int>(rnd.uniform(0, 3));
    Vec from = somewhere(rnd);
    if (where == 0) from = {0, 0};             // the corner at the far end from the origin
    if (where == 1) from = -length * u;        // the corner at the origin
    const Vec to = from + length * u;
    c.base = rnd.coin() ? to : from;           // at either end
    if (where == 1) c.base = {0, 0};
    c.a = rnd.coin() ? Element::line(from, to) : Element::line(to, from);
    return true;
}

// A side point clear of both elements by many times the tolerance.
bool pick_clear_side(Random& rnd, Corner& c, double reach)
{
    c.side = c.base + polar(rnd.uniform(0.02, 1.0) * reach, rnd.uniform(0, 2 * pi));
    const double clear = 50 * baseCoordTolerance * layerScale;
    return c.a.distance(c.side) > clear && c.b.distance(c.side) > clear;
}

TEST(Property, LineLine)
{
    // Long lines: the first 1e4 to 1e7 with the corner at an end, the second
    // 10 to 1e7 from the corner, a clear angle between them.
    run_long_families(14, [](Random& rnd, Corner& c) {
        double a = 0;
        if (!long_line(rnd, c, a)) return false;
        const double b = clear_angle(rnd, a);
        if (!clear_of_axes(b)) return false;
        c.b = line_through(rnd, c.base, b, 0, rnd.spread(10, 1e7));
        c.r = baseCoordTolerance * layerScale * rnd.spread(100, 1e5);
        return pick_clear_side(rnd, c, 20 * c.r);
    });
    // A clear angle.
    run_family(1, [](Random& rnd, Corner& c) {
        c.base = somewhere(rnd);
        const double a = rnd.uniform(0, 2 * pi);
        c.a = line_through(rnd, c.base, a, 7, 13);
        c.b = line_through(rnd, c.base, clear_angle(rnd, a), 7, 13);
        c.r = rnd.uniform(0.01, 30);
        return pick_side(rnd, c, 20);
    });
    // Nearly parallel, the first drawn from 1,000 to 10,000 units away: the
    // side point in the wide angle (an arc of a fraction of a degree) or in
    // the narrow one (nearly half a turn, its centre far along the bisector).
    const Tally nearParallel = run_family(11, [](Random& rnd, Corner& c) {
        c.base = somewhere(rnd);
        const double a = rnd.uniform(0, 2 * pi);
        const double b = a + rnd.sign() * rnd.spread(1e-3, 0.05) + (rnd.coin() ? pi : 0);
        if (!clear_of_axes(a) || !clear_of_axes(b)) return false;
        const Vec u = polar(1, a);
        c.a = Element::line(c.base - rnd.spread(1e3, 1e4) * u, c.base);
        c.b = line_through(rnd, c.base, b, 0, 13);
        c.r = rnd.uniform(0.1, 5);
        return pick_side(rnd, c, rnd.coin() ? 0.2 : 20);
    });
    EXPECT_GT(nearParallel.byStatus[Ok], 0);
    // Nearly flat, 1e-7 to 1e-3 rad from a straight line, the side point in
    // the wide angle: an arc of a fraction of a degree, and each line drawn
    // from a first end point at B or up to 10,000 units behind it. The stored
    // directions move such a fillet far along the lines, and the base point
    // then sees it the long way round.
    const Tally nearFlat = run_family(13, [](Random& rnd, Corner& c) {
        c.base = somewhere(rnd);
        const double a = rnd.uniform(0, 2 * pi);
        const double b = a + rnd.sign() * rnd.spread(1e-7, 1e-3);
        if (!clear_of_axes(a) || !clear_of_axes(b)) return false;
        const auto drawn_from_behind = [&](double direction) {
            const Vec u = polar(1, direction);
            const double back = rnd.coin() ? rnd.spread(1, 1e4) : 0.0;
            const double ahead = back > 0 && rnd.coin() ? 0.0 : rnd.uniform(1, 13);
            return Element::line(c.base - back * u, c.base + ahead * u);
        };
        c.a = drawn_from_behind(a);
        c.b = drawn_from_behind(b);
        c.r = rnd.spread(1e-3, 5);
        const double across = a + rnd.sign() * (pi / 2 + rnd.uniform(-1.2, 1.2));
        c.side = c.base + polar(rnd.spread(0.1, 20), across);
        return c.a.distance(c.side) > 0.05 && c.b.distance(c.side) > 0.05;
    });
    EXPECT_GT(nearFlat.byStatus[Ok], 0);
    EXPECT_GT(nearFlat.byStatus[BasePointNotAtIntersection], 0);  // angles that print as one
    EXPECT_GT(nearFlat.rebuilt, 0);
    // Short lines, the base point at or near an end, and side points far off.
    run_family(12, [](Random& rnd, Corner& c) {
        c.base = somewhere(rnd);
        const double a = rnd.uniform(0, 2 * pi);
        c.a = line_through(rnd, c.base, a, rnd.coin() ? 0 : rnd.uniform(0, 0.2), rnd.uniform(0.002, 0.5));
        c.b = line_through(rnd, c.base, clear_angle(rnd, a), 0, rnd.uniform(0.002, 0.5));
        c.r = rnd.spread(0.01, 30);
        return pick_side(rnd, c, rnd.spread(1, 500));
    });
}

TEST(Property, LineArc)
{
    // A long line, 1e4 to 1e7, with the corner at an end, and a circle
    // through the corner at a clear angle to it.
    run_long_families(24, [](Random& rnd, Corner& c) {
        double a = 0;
        if (!long_line(rnd, c, a)) return false;
        const double rc = rnd.uniform(1, 50) * std::max(1.0, layerScale);
        const double beta = a + pi / 2 + rnd.sign() * rnd.uniform(0.2, pi / 2 - 0.2);
        c.b = Element::circle(c.base - polar(rc, beta), rc);
        c.r = rnd.uniform(0.01, 0.5) * rc;
        return pick_clear_side(rnd, c, 3 * c.r);
    });
    // A clear angle at the base point.
    run_family(2, [](Random& rnd, Corner& c) {
        const Vec k = somewhere(rnd);
        const double r = rnd.uniform(1, 50);
        const double beta = rnd.uniform(0, 2 * pi);
        c.base = k + polar(r, beta);
        c.a = line_through(rnd, c.base, clear_angle(rnd, beta + pi / 2), 7, 13);
        c.b = Element::circle(k, r);
        c.r = rnd.uniform(0.01, 0.5) * r;
        return pick_side(rnd, c, 3 * c.r);
    });
    // Nearly tangent at the base point, radii up to beyond the circle's, and
    // rectangles reaching past the other crossing.
    const Tally nearTangent = run_family(21, [](Random& rnd, Corner& c) {
        const Vec k = somewhere(rnd);
        const double r = rnd.uniform(1, 50);
        const double beta = rnd.uniform(0, 2 * pi);
        c.base = k + polar(r, beta);
        c.a = line_through(rnd, c.base, beta + pi / 2 + rnd.sign() * rnd.spread(1e-4, 0.1), 7, 13);
        c.b = Element::circle(k, r);
        c.r = rnd.spread(0.01, 1.5) * r;
        return pick_side(rnd, c, rnd.spread(1, 100) * c.r);
    });
    // A line at r(1 - eps) from the centre, eps from 1e-10 to 1e-2, drawn
    // through one of its crossings with the circle from up to 40 units on
    // either side, the side point inside or outside: near the crossing the
    // line all but touches the circle, and the turn of its stored direction
    // moves the candidates about a thousand times as far as the line.
    const Tally lineInside = run_family(23, [](Random& rnd, Corner& c) {
        const Vec k = somewhere(rnd);
        const double r = rnd.uniform(1, 50);
        const double eps = rnd.spread(1e-10, 1e-2);
        const double beta = rnd.uniform(0, 2 * pi);
        const double along = beta + pi / 2;
        if (!clear_of_axes(along)) return false;
        const Vec foot = k + polar(r * (1 - eps), beta);
        c.base = foot + polar(rnd.sign() * r * std::sqrt(eps * (2 - eps)), along);
        c.a = line_through(rnd, c.base, along, rnd.spread(0.5, 40), rnd.spread(0.5, 40));
        c.b = Element::circle(k, r);
        c.r = rnd.spread(1e-3, 0.3) * r;
        return pick_side(rnd, c, std::max(0.2, rnd.spread(1, 100) * c.r));
    });
    EXPECT_GT(lineInside.rebuilt, 0);
    // A line that misses the base point: it need not pass there, and a
    // bridging fillet may still round the corner.
    const Tally apart = run_family(22, [](Random& rnd, Corner& c) {
        const Vec k = somewhere(rnd);
        const double r = rnd.uniform(1, 50);
        const double beta = rnd.uniform(0, 2 * pi);
        c.base = k + polar(r, beta);
        const Vec shift = polar(rnd.uniform(-1, 1) * r, beta);
        c.a = line_through(rnd, c.base + shift, beta + pi / 2 + rnd.uniform(-0.5, 0.5), 20, 20);
        c.b = Element::circle(k, r);
        c.r = rnd.spread(0.01, 1.5) * r;
        return pick_side(rnd, c, rnd.spread(1, 30) * c.r);
    });
    for (StatusCode s : {Ok, RadiusTooSmall, RadiusTooLarge, BasePointNotAtIntersection})
        EXPECT_GT(nearTangent.byStatus[s] + apart.byStatus[s], 0) << "status " << s;
}

TEST(Property, ArcArc)
{
    // Crossing at a clear angle at the base point.
    run_family(3, [](Random& rnd, Corner& c) {
        const Vec k1 = somewhere(rnd);
        const double r1 = rnd.uniform(1, 50);
        const double beta = rnd.uniform(0, 2 * pi);
        c.base = k1 + polar(r1, beta);
        const double r2 = rnd.uniform(1, 50);
        const Vec k2 = c.base + polar(r2, clear_angle(rnd, beta));
        c.a = Element::circle(k1, r1);
        c.b = Element::circle(k2, r2);
        c.r = rnd.uniform(0.01, 0.5) * std::min(r1, r2);
        return pick_side(rnd, c, 3 * c.r);
    });
    // Nearly tangent at the base point, inside or outside.
    const Tally nearTangent = run_family(31, [](Random& rnd, Corner& c) {
        const Vec k1 = somewhere(rnd);
        const double r1 = rnd.uniform(1, 50);
        const double beta = rnd.uniform(0, 2 * pi);
        c.base = k1 + polar(r1, beta);
        const double r2 = rnd.uniform(1, 50);
        const Vec k2 = c.base + polar(r2, beta + (rnd.coin() ? pi : 0) + rnd.sign() * rnd.spread(1e-4, 0.1));
        c.a = Element::circle(k1, r1);
        c.b = Element::circle(k2, r2);
        c.r = rnd.spread(0.01, 1.5) * std::min(r1, r2);
        return pick_side(rnd, c, rnd.spread(1, 100) * c.r);
    });
    // Nearly concentric, centres up to 0.5 apart (some within the tolerance
    // of concentric), and apart or nearly touching, the base point anywhere on
    // the first circle.
    const Tally looseCircles = run_family(32, [](Random& rnd, Corner& c) {
        const Vec k1 = somewhere(rnd);
        const double r1 = rnd.uniform(1, 50);
        const double r2 = rnd.uniform(1, 50);
        const double away = rnd.coin() ? rnd.spread(1e-3, 0.5) : r1 + r2 + rnd.uniform(-0.5, 5);
        const Vec k2 = k1 + polar(away, rnd.uniform(0, 2 * pi));
        c.base = k1 + polar(r1, rnd.uniform(0, 2 * pi));
        c.a = Element::circle(k1, r1);
        c.b = Element::circle(k2, r2);
        c.r = rnd.spread(0.01, 1.5) * std::min(r1, r2);
        return pick_side(rnd, c, rnd.spread(1, 30) * c.r);
    });
    for (StatusCode s : {Ok, RadiusTooSmall, RadiusTooLarge, BasePointNotAtIntersection})
        EXPECT_GT(nearTangent.byStatus[s] + looseCircles.byStatus[s], 0) << "status " << s;
}

}  // namespace
