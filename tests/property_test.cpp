// tests/property_test.cpp: seeded random corners of every kind, checked by
// plain geometry rather than by the constructions' own formulas: the arc
// touches both elements, its centre lies on the side point's side of each,
// its ends are the contact points and its counter-clockwise sweep passes the
// direction of the base point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "app/run.h"
#include "geom/elements.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int casesPerKind = 10000;
constexpr int attemptsPerKind = 40000;

class Random {
public:
    explicit Random(std::uint64_t seed) : gen_(seed) {}
    double uniform(double lo, double hi)
    {
        const double unit = static_cast<double>(gen_() >> 11) * 0x1p-53;
        return lo + (hi - lo) * unit;
    }
    bool coin() { return (gen_() >> 63) != 0; }

private:
    std::mt19937_64 gen_;
};

struct Vec {
    double x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
double length(Vec a) { return std::hypot(a.x, a.y); }
Vec polar(double r, double a) { return {r * std::cos(a), r * std::sin(a)}; }

// An element as plain geometry: a line through p along the unit vector u,
// or a circle about p of radius r.
struct Element {
    bool isLine;
    Vec p, u;
    double r;

    // Unsigned distance of q from the element.
    double distance(Vec q) const
    {
        return isLine ? std::fabs(cross(u, q - p)) : std::fabs(length(q - p) - r);
    }
    // Which side of the element q is on: left or right of a line, outside or inside a circle.
    bool side(Vec q) const { return isLine ? cross(u, q - p) > 0 : length(q - p) > r; }
    // Distance of the fillet centre from the element's line or centre.
    double centre_reach(Vec c) const { return isLine ? std::fabs(cross(u, c - p)) : length(c - p); }
};

struct Corner {
    Element a, b;
    Vec base, side;
    double r;
};

// The element moved by R towards the side point: a line, or a circle of
// radius r + R (side point outside) or r - R (inside).
Element offset(const Element& e, Vec side, double r)
{
    Element moved = e;
    if (e.isLine) {
        const Vec normal = {-e.u.y, e.u.x};
        moved.p = e.p + (e.side(side) ? r : -r) * normal;
    } else {
        moved.r = e.side(side) ? e.r + r : e.r - r;
    }
    return moved;
}

// Crossings of two offset elements, at least one a circle, solved without
// the constructions' formulas: a quadratic along the line, or the radical
// line of two circles.
int crossings(const Element& a, const Element& b, Vec (&out)[2])
{
    if (a.isLine) {
        const Vec w = a.p - b.p;
        const double half = a.u.x * w.x + a.u.y * w.y;
        const double disc = half * half - (w.x * w.x + w.y * w.y - b.r * b.r);
        if (disc < 0) return 0;
        out[0] = a.p + (-half + std::sqrt(disc)) * a.u;
        out[1] = a.p + (-half - std::sqrt(disc)) * a.u;
        return 2;
    }
    const Vec w = b.p - a.p;
    const double d = length(w);
    const double along = (d * d + a.r * a.r - b.r * b.r) / (2 * d);
    const double h2 = a.r * a.r - along * along;
    if (h2 < 0) return 0;
    const Vec e = (1 / d) * w;
    const Vec mid = a.p + along * e;
    out[0] = mid + std::sqrt(h2) * Vec{-e.y, e.x};
    out[1] = mid - std::sqrt(h2) * Vec{-e.y, e.x};
    return 2;
}

void store(const Corner& c)
{
    reset_elements();
    const Element* elements[] = {&c.a, &c.b};
    for (const Element* e : elements) {
        if (e->isLine) {
            const Vec q1 = e->p - 7.0 * e->u;
            const Vec q2 = e->p + 13.0 * e->u;
            LineRecord& line = lineTable[lineCount++];
            line = {q1.x, q1.y, q2.x, q2.y, 0, 0, 0, 0, 0};
            normalize_line(line);
        } else {
            arcTable[arcCount++] = {e->p.x, e->p.y, e->r, 0.0, 6.2831854};
        }
    }
    hnPoint1 = {c.base.x, c.base.y};
    hnPoint2 = {c.side.x, c.side.y};
    radius = c.r;
}

// Degrees on the counter-clockwise turn from `from` to `to`, in [0, 360).
double ccw_degrees(double from, double to)
{
    const double d = std::fmod(to - from, 360.0);
    return d < 0 ? d + 360.0 : d;
}

// Of the two arcs of the circle about centre touching both elements, the
// sweep of the one facing the base point, in degrees.
double exact_sweep(const Corner& c, Vec centre)
{
    const Element* elements[] = {&c.a, &c.b};
    double a[2];
    for (int i = 0; i < 2; ++i) {
        const Element& e = *elements[i];
        Vec touch;
        if (e.isLine) {
            touch = e.p + ((centre - e.p).x * e.u.x + (centre - e.p).y * e.u.y) * e.u;
        } else {
            const Vec w = centre - e.p;
            touch = e.p + (e.r / length(w)) * w;
        }
        a[i] = std::atan2(touch.y - centre.y, touch.x - centre.x) * 180.0 / pi;
    }
    const double aB = std::atan2(c.base.y - centre.y, c.base.x - centre.x) * 180.0 / pi;
    const double sweep = ccw_degrees(a[0], a[1]);
    return ccw_degrees(a[0], aB) <= sweep ? sweep : 360.0 - sweep;
}

void check_arc(const Corner& c, const FilletArc& arc, double maxSweep)
{
    const Vec centre = {arc.cx, arc.cy};
    const double eps = 1e-5 * (1.0 + c.r);
    EXPECT_EQ(c.r, arc.r);
    const Element* elements[] = {&c.a, &c.b};
    for (const Element* e : elements) {
        // Tangent: the centre is R from a line, r + R or |r - R| from a circle's centre,
        // on the side point's side.
        const double reach = e->centre_reach(centre);
        const double expected = e->isLine ? c.r : (e->side(c.side) ? e->r + c.r : e->r - c.r);
        EXPECT_NEAR(expected, reach, eps);
        EXPECT_EQ(e->side(c.side), e->side(centre)) << (e->isLine ? "line" : "circle");
    }
    // The arc's ends are its contact points, one on each element.
    const Vec start = centre + polar(c.r, arc.startAngle * pi / 180.0);
    const Vec end = centre + polar(c.r, arc.endAngle * pi / 180.0);
    const bool straight = c.a.distance(start) < eps && c.b.distance(end) < eps;
    const bool crossed = c.b.distance(start) < eps && c.a.distance(end) < eps;
    EXPECT_TRUE(straight || crossed) << "start " << arc.startAngle << " end " << arc.endAngle;

    // The counter-clockwise sweep from start to end passes the base point's direction.
    const Vec toBase = c.base - centre;
    const double baseAngle = std::atan2(toBase.y, toBase.x) * 180.0 / pi;
    const double sweep = ccw_degrees(arc.startAngle, arc.endAngle);
    EXPECT_LE(ccw_degrees(arc.startAngle, baseAngle), sweep + 1e-4);
    EXPECT_LT(sweep, maxSweep);

    // Of the two circles of radius R that touch both elements on the side
    // point's sides, the fillet is the one nearer the side point.
    Vec candidates[2];
    if (!c.a.isLine || !c.b.isLine) {
        const Element oa = offset(c.a, c.side, c.r);
        const Element ob = offset(c.b, c.side, c.r);
        ASSERT_EQ(2, crossings(oa, ob, candidates));
        bool first = length(candidates[0] - c.side) < length(candidates[1] - c.side);
        // Unless the nearer one's arc facing the base point sweeps half a turn or more.
        if (exact_sweep(c, first ? candidates[0] : candidates[1]) >= 180.0) first = !first;
        const Vec expected = first ? candidates[0] : candidates[1];
        EXPECT_NEAR(expected.x, centre.x, eps);
        EXPECT_NEAR(expected.y, centre.y, eps);
    }
}

// A side point off both elements by a clear margin, in a random direction from the base point.
bool pick_side(Random& rnd, Corner& c, double reach)
{
    c.side = c.base + polar(rnd.uniform(0.2, 1.0) * reach, rnd.uniform(0, 2 * pi));
    return c.a.distance(c.side) > 0.05 && c.b.distance(c.side) > 0.05;
}

template <typename Make>
void run_kind(std::uint64_t seed, Make make, double maxSweep)
{
    Random rnd(seed);
    int checked = 0;
    for (int attempt = 0; attempt < attemptsPerKind && checked < casesPerKind; ++attempt) {
        Corner c;
        if (!make(rnd, c)) continue;
        store(c);
        resultArc = FilletArc{};
        const StatusCode status = construct_fillet();
        if (status != Ok) continue;  // the side's region is too narrow for R
        SCOPED_TRACE(testing::Message() << "seed " << seed << " attempt " << attempt);
        check_arc(c, resultArc, maxSweep);
        if (testing::Test::HasFailure()) return;
        ++checked;
    }
    EXPECT_EQ(casesPerKind, checked);
}

// Two elements through a base point that meet at a clear angle.
double clear_angle(Random& rnd, double direction)
{
    return direction + (rnd.coin() ? 1 : -1) * rnd.uniform(0.2, pi - 0.2);
}

TEST(Property, LineLine)
{
    run_kind(
        1,
        [](Random& rnd, Corner& c) {
            c.base = {rnd.uniform(-100, 100), rnd.uniform(-100, 100)};
            const double a = rnd.uniform(0, 2 * pi);
            c.a = {true, c.base, polar(1, a), 0};
            c.b = {true, c.base, polar(1, clear_angle(rnd, a)), 0};
            c.r = rnd.uniform(0.01, 30);
            return pick_side(rnd, c, 20);
        },
        180.0 + 1e-4);
}

TEST(Property, LineArc)
{
    run_kind(
        2,
        [](Random& rnd, Corner& c) {
            const Vec k = {rnd.uniform(-100, 100), rnd.uniform(-100, 100)};
            const double r = rnd.uniform(1, 50);
            const double beta = rnd.uniform(0, 2 * pi);
            c.base = k + polar(r, beta);
            c.a = {true, c.base, polar(1, clear_angle(rnd, beta + pi / 2)), 0};
            c.b = {false, k, {0, 0}, r};
            c.r = rnd.uniform(0.01, 0.5) * r;
            return pick_side(rnd, c, 3 * c.r);
        },
        180.0);
}

TEST(Property, ArcArc)
{
    run_kind(
        3,
        [](Random& rnd, Corner& c) {
            const Vec k1 = {rnd.uniform(-100, 100), rnd.uniform(-100, 100)};
            const double r1 = rnd.uniform(1, 50);
            const double beta = rnd.uniform(0, 2 * pi);
            c.base = k1 + polar(r1, beta);
            const double r2 = rnd.uniform(1, 50);
            const Vec k2 = c.base + polar(r2, clear_angle(rnd, beta));
            c.a = {false, k1, {0, 0}, r1};
            c.b = {false, k2, {0, 0}, r2};
            c.r = rnd.uniform(0.01, 0.5) * (r1 < r2 ? r1 : r2);
            return pick_side(rnd, c, 3 * c.r);
        },
        180.0);
}

}  // namespace
