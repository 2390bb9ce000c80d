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
// base point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "app/run.h"
#include "geom/elements.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr int casesPerFamily = 3000;
constexpr int attemptsPerFamily = 30000;
// Margins from the boundaries of the decision: a length relative to the
// corner's size, and an angle in degrees.
constexpr double lengthMargin = 1e-6;
constexpr double sweepMargin = 1e-3;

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
        const Vec w = a.p - b.p;
        const double half = dot(a.u(), w);
        const double disc = half * half - (dot(w, w) - b.r * b.r);
        if (!(disc > 0)) return false;
        out[0] = a.p + (-half + std::sqrt(disc)) * a.u();
        out[1] = a.p + (-half - std::sqrt(disc)) * a.u();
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
    auto sweep_ok = [](double sweep) { return sweep > sweepMargin && std::fabs(sweep - 180.0) > sweepMargin; };
    if (c.a.isLine && c.b.isLine) {
        const Vec centre = line_line_centre(c);
        if (!sweep_ok(sweep_facing_base(c, centre))) return undecided;
        return {true, Ok, centre};
    }

    Linear tests[5];
    const int n = radius_tests(c, tests);
    double slack = infinity;
    for (int i = 0; i < n; ++i) slack = std::min(slack, tests[i].at(c.r));
    if (std::fabs(slack) < margin) return undecided;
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
    if (nearSweep < 180.0) return {true, Ok, nearer};
    if (!sweep_ok(otherSweep)) return undecided;
    if (otherSweep < 180.0) return {true, Ok, other};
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
    const Element* elements[] = {&c.a, &c.b};
    for (const Element* e : elements) {
        if (e->isLine) {
            LineRecord& line = lineTable[lineCount++];
            line = {e->p.x, e->p.y, e->q.x, e->q.y, 0, 0, 0, 0, 0};
            normalize_line(line);
        } else {
            arcTable[arcCount++] = {e->p.x, e->p.y, e->r, 0.0, 6.2831854};
        }
    }
    hnPoint1 = {c.base.x, c.base.y};
    hnPoint2 = {c.side.x, c.side.y};
    radius = c.r;
}

void check_arc(const Corner& c, const Prediction& expected, const FilletArc& arc)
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
            EXPECT_NEAR(c.r, e->distance(centre), coordTolerance + 1e-9 * scale_of(c)) << "line";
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
    const double sweep = ccw_degrees(arc.startAngle, arc.endAngle);
    EXPECT_LE(ccw_degrees(arc.startAngle, degrees(c.base - centre)), sweep + 1e-4);
    EXPECT_GT(sweep, 0.0);
    EXPECT_LT(sweep, 180.0);

    // The centre is the nearer candidate unless its arc facing the base point
    // sweeps half a turn or more. (Two lines have one candidate; lines drawn
    // from far end points may move it along the bisector within the
    // tolerance of tangency, so it is checked by tangency alone.)
    if (!c.a.isLine || !c.b.isLine) {
        EXPECT_NEAR(expected.centre.x, centre.x, eps);
        EXPECT_NEAR(expected.centre.y, centre.y, eps);
    }
}

struct Tally {
    int byStatus[8] = {};
};

// Runs the construction on corners of one family and asserts each outcome.
template <typename Make>
Tally run_family(std::uint64_t seed, Make make)
{
    Random rnd(seed);
    Tally tally;
    int decided = 0;
    for (int attempt = 0; attempt < attemptsPerFamily && decided < casesPerFamily; ++attempt) {
        Corner c;
        if (!make(rnd, c)) continue;
        const Prediction expected = predict(c);
        if (!expected.decided) continue;
        store(c);
        resultArc = FilletArc{};
        const StatusCode status = construct_fillet();
        SCOPED_TRACE(testing::Message() << "seed " << seed << " attempt " << attempt);
        EXPECT_EQ(expected.status, status);
        if (status == Ok && expected.status == Ok) check_arc(c, expected, resultArc);
        // The prediction gives these only for a failed radius test.
        if (expected.status == RadiusTooSmall || expected.status == RadiusTooLarge)
            check_larger_radii(c, expected.status);
        if (testing::Test::HasFailure()) return tally;
        ++tally.byStatus[expected.status];
        ++decided;
    }
    EXPECT_EQ(casesPerFamily, decided);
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

TEST(Property, LineLine)
{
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
