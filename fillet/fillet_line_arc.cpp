// fillet/fillet_line_arc.cpp: the centre is the crossing, nearer the side
// point, of the line moved by R towards the side point and the circle
// concentric with the arc at r + R (side point outside) or r - R (inside).
#include <cmath>
#include <limits>

#include "fillet/construction.h"
#include "fillet/fillet.h"
#include "geom/elements.h"
#include "math/portable_math.h"

namespace {

// u is the distance of the circle's centre from the line, positive on the
// side point's side. The offset circle's radius is r + R outside (or on the
// circle) and r - R inside, the centre's distance from the offset line
// u - R: outside the tests pass when u > -r and R > (u - r)/2; inside when
// u < r and R < min(r, (u + r)/2), so there a larger radius never helps.
PassingRadii passing_radii(const UsedLine& used, const ArcRecord& arc, bool outside)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const LineRecord& line = used.line;
    const double u = used.side * (line.dist - (arc.cx * line.nx + arc.cy * line.ny));
    if (outside) return {u > -arc.r, (u - arc.r) / 2.0, infinity};
    return {u < arc.r, -infinity, std::fmin(arc.r, (u + arc.r) / 2.0)};
}

// The contact points: the foot on the line used, the point of the circle
// in the centre's direction.
class FootAndToward : public CandidateAt {
public:
    FootAndToward(const LineRecord& line, const ArcRecord& arc) : line_(line), arc_(arc) {}
    Candidate operator()(Point centre) const override
    {
        return {centre, foot_on_line(centre, line_), point_toward(centre, arc_)};
    }

private:
    const LineRecord& line_;
    const ArcRecord& arc_;
};

// A crossing of the offset line and circle: h from the foot of the
// circle's centre along the direction `angle`.
class CrossingAlong : public OtherCrossing {
public:
    CrossingAlong(Point foot, double h, double angle) : foot_(foot), h_(h), angle_(angle) {}
    Point operator()() const override
    {
        const SinCos along = portable_sin_cos(angle_);
        return {foot_.x + h_ * along.cos, foot_.y + h_ * along.sin};
    }

private:
    Point foot_;
    double h_, angle_;
};

// What one pass of the construction found, with the line in one form.
struct Pass {
    bool radiusFailed;  // a radius test failed
    PassingRadii radii;
    Chosen chosen;
    bool offDrawn;  // the arc does not touch the line as drawn
    // The stored line's pass stopped before its chooser: whatever that
    // finds, the rebuild follows (chosen and offDrawn are not set).
    bool rebuildFollows;
};

// The contact points of the candidate about q as far as they are known
// without forming the one on the circle: that one lies on the ray from the
// circle's centre K through q (turned by at most 7.3e-9 rad about K, the
// stored 2 pi's shortfall, and rounded), at r - |q - K| along it from q, so
// its direction from q is known to within `err` rad. `known` is false where
// that bound does not hold or the directions would not be orderable.
struct NearContacts {
    bool known;
    double x0, y0;  // towards the contact point on the line, as formed
    double x1, y1;  // towards the one on the circle, to within err
    double err;
};
constexpr double storedTurnAboutCentre = 7.3e-9;
NearContacts near_contacts(Point q, const LineRecord& line, const ArcRecord& arc)
{
    NearContacts c = {};
    const Point t0 = foot_on_line(q, line);
    c.x0 = t0.x - q.x;
    c.y0 = t0.y - q.y;
    const double wx = q.x - arc.cx;
    const double wy = q.y - arc.cy;
    const double rho = std::sqrt(wx * wx + wy * wy);
    const double toward = arc.r - rho;
    constexpr double rounding = 1e-13;
    const double radius = std::fabs(arc.r);
    const double slack = radius * storedTurnAboutCentre +
                         rounding * (std::fabs(arc.cx) + std::fabs(arc.cy) + radius + std::fabs(q.x) + std::fabs(q.y) + rho);
    const double length = std::fabs(toward) - slack;  // at most |t1 - q|
    // No direction from q coincident for angle_to (a length above the
    // tolerance has |dx| + |dy| above it too), q not on the centre (whose
    // contact point lies along +x), and the bound small: false for NaN too.
    c.known = length > 10.0 * slack && length > coordTolerance && !coincide(c.x0, c.y0) && !coincide(wx, wy);
    c.err = 1.01 * slack / length + 1e-7;  // the angle, from its sine
    c.x1 = toward > 0.0 ? wx : -wx;
    c.y1 = toward > 0.0 ? wy : -wy;
    return c;
}

// Whether the candidate's arc is certain not to have start and end angles
// that print the same: two directions more than 2e-5 rad apart (1e-3
// degrees, with twice the 5.8e-6 degrees by which the degrees written stray
// from the direction) never do.
constexpr double printApart = 2e-5;
bool clearly_not_one(const NearContacts& c)
{
    if (c.x0 * c.x1 + c.y0 * c.y1 < 0.0) return true;  // more than a quarter turn apart
    const double cross = c.x0 * c.y1 - c.y0 * c.x1;
    const double sizes = (std::fabs(c.x0) + std::fabs(c.y0)) * (std::fabs(c.x1) + std::fabs(c.y1));
    return std::fabs(cross) > (printApart + c.err) * sizes;
}

// Whether the kept construction accepts the candidate (its arc facing the
// base point sweeps less than half a turn, that is the base point's
// direction lies inside the shorter arc of the contact points): +1 where
// it certainly does, -1 where it certainly does not, 0 where the base
// point's direction lies within 1e-6 rad and err of a contact point's, or
// the two contact points are so near opposite or equal directions.
constexpr double clearInside = 1e-6;
int facing_accepts(const NearContacts& c, Point q, Point base)
{
    const double bx = base.x - q.x;
    const double by = base.y - q.y;
    const double sizeB = std::fabs(bx) + std::fabs(by);
    const double size0 = std::fabs(c.x0) + std::fabs(c.y0);
    const double size1 = std::fabs(c.x1) + std::fabs(c.y1);
    constexpr double least = 1e-100;
    constexpr double most = 1e150;
    if (coincide(bx, by) || !(sizeB >= least && sizeB <= most && size0 >= least && size0 <= most &&
                              size1 >= least && size1 <= most))
        return 0;
    const double clear = clearInside + c.err;
    const auto turn = [clear](double ax, double ay, double sa, double dx, double dy, double sd) {
        const double cross = ax * dy - ay * dx;
        const double bound = clear * (sa * sd);
        return cross > bound ? 1 : cross < -bound ? -1 : 0;
    };
    const int sweep = turn(c.x0, c.y0, size0, c.x1, c.y1, size1);
    if (sweep == 0) return 0;
    // The shorter arc, counter-clockwise from start to end.
    const double sx = sweep > 0 ? c.x0 : c.x1;
    const double sy = sweep > 0 ? c.y0 : c.y1;
    const double ss = sweep > 0 ? size0 : size1;
    const double ex = sweep > 0 ? c.x1 : c.x0;
    const double ey = sweep > 0 ? c.y1 : c.y0;
    const double es = sweep > 0 ? size1 : size0;
    const int fromStart = turn(sx, sy, ss, bx, by, sizeB);
    const int toEnd = turn(bx, by, sizeB, ex, ey, es);
    if (fromStart > 0 && toEnd > 0) return 1;
    if (fromStart < 0 || toEnd < 0) return -1;
    return 0;
}

// Whether the kept pass's chooser, whatever it finds, leads to the rebuild,
// the nearer centre missing the line as drawn: the nearer candidate's arc
// is finite (the chooser does not stop at it), and the candidate it
// chooses, if any, misses the line and cannot print as one. The other
// crossing is formed only where the nearer candidate is not accepted.
bool rebuild_follows(Point nearer, const OtherCrossing& other, const UsedLine& used, const ArcRecord& arc, double r)
{
    constexpr double far = 1e300;
    const Point t0 = foot_on_line(nearer, used.line);
    const bool finite = std::isfinite(r) && std::isfinite(t0.x) && std::isfinite(t0.y) &&
                        std::isfinite(nearer.x) && std::isfinite(nearer.y) && std::isfinite(basePoint.x) &&
                        std::isfinite(basePoint.y) && std::fabs(arc.cx) + std::fabs(arc.cy) + std::fabs(arc.r) < far;
    if (!finite) return false;
    if (!above_tolerance(r)) return true;  // the nearer candidate is taken as it is
    const NearContacts first = near_contacts(nearer, used.line, arc);
    if (!first.known) return false;
    const int accepts = facing_accepts(first, nearer, basePoint);
    if (accepts > 0) return clearly_not_one(first);
    if (accepts == 0) return false;
    const Point q = other();
    const NearContacts second = near_contacts(q, used.line, arc);
    if (!second.known) return false;
    const int otherAccepts = facing_accepts(second, q, basePoint);
    if (otherAccepts < 0) return true;  // neither rounds the corner
    return otherAccepts > 0 && clearly_not_one(second) && !touches_drawn_line(q, r, lineTable[0]);
}

// The side point's side of the circle does not depend on the line's form:
// both passes take it, and the offset radius, from here.
struct CircleSide {
    bool outside;  // outside the circle or on it
    double reach;  // the offset radius
};

// With mayStop, the stored line's pass stops where rebuild_follows.
Pass construct(LineForm form, double r, const CircleSide& circle, bool mayStop)
{
    const ArcRecord& arc = arcTable[0];
    const UsedLine used = use_line(lineTable[0], sidePoint, form);
    const LineRecord moved = offset_line(used, r);
    const double reach = circle.reach;
    Pass pass = {true, everyRadius, {Choice::NotFinite, {}, false}, false, false};
    // Signed distance of the arc's centre from the offset line; touching
    // (|t| equal to the offset radius) counts as missing. The first test:
    // inside a circle no larger than R.
    const double t = moved.dist - (arc.cx * moved.nx + arc.cy * moved.ny);
    if (!(reach > 0.0) || !(std::fabs(t) < reach)) {
        pass.radii = passing_radii(used, arc, circle.outside);
        return pass;
    }
    pass.radiusFailed = false;
    const Point foot = {arc.cx + t * moved.nx, arc.cy + t * moved.ny};
    const double h = std::sqrt(reach * reach - t * t);  // half the chord
    // The crossings, along the line and its reverse.
    const LineRecord& stored = lineTable[0];
    Point nearer = {};
    Point formed = {};  // the other one, where it is formed here
    const FormedCrossing formedOther(formed);
    CrossingAlong lazyOther(foot, h, 0.0);
    const OtherCrossing* other = &formedOther;
    // The stored direction lies within 7.3e-9 rad of the end points'
    // difference (the stored 2 pi's shortfall where it was wrapped), and its
    // reverse, taken with the stored pi, within 5.4e-8 of the difference
    // reversed: the nearer crossing follows from the side point's side of
    // the foot along that difference, and only the crossings the chooser
    // tries are formed. A direction angle of 0 is also that of end points
    // that coincided when the line was read: the difference then says
    // nothing, and both crossings are formed.
    constexpr double reverseSpread = 6e-8;
    const int side = form == LineForm::Kept && stored.dirAngle != 0.0
                         ? nearer_by_side(sidePoint, foot, stored.x2 - stored.x1, stored.y2 - stored.y1, 0.0, h, h,
                                          reverseSpread * h)
                         : 0;
    if (side != 0) {
        const double first = stored.dirAngle;
        const double second = stored.dirAngle + storedPi;
        nearer = CrossingAlong(foot, h, side > 0 ? first : second)();
        lazyOther = CrossingAlong(foot, h, side > 0 ? second : first);
        other = &lazyOther;
    } else {
        Point q1, q2;
        if (form == LineForm::Kept) {
            q1 = CrossingAlong(foot, h, stored.dirAngle)();
            q2 = CrossingAlong(foot, h, stored.dirAngle + storedPi)();
        } else {
            q1 = {foot.x + h * used.ux, foot.y + h * used.uy};
            q2 = {foot.x + h * used.backx, foot.y + h * used.backy};
        }
        const bool firstNearer = first_nearer(sidePoint, q1, q2);
        nearer = firstNearer ? q1 : q2;
        formed = firstNearer ? q2 : q1;
    }
    const FootAndToward contacts(used.line, arc);
    // The stored line's arc must touch the line as drawn; where the nearer
    // centre misses it, the rebuild may follow whatever the chooser finds.
    const bool nearerOff = form == LineForm::Kept && !touches_drawn_line(nearer, r, lineTable[0]);
    if (nearerOff && mayStop && rebuild_follows(nearer, *other, used, arc, r)) {
        pass.rebuildFollows = true;
        return pass;
    }
    pass.chosen = choose(basePoint, nearer, other, contacts, r,
                         form == LineForm::Kept ? Acceptance::FacingBase : Acceptance::WithinTolerance);
    if (form == LineForm::Kept && pass.chosen.choice == Choice::Chosen) {
        const Point centre = {pass.chosen.arc.cx, pass.chosen.arc.cy};
        pass.offDrawn = centre.x == nearer.x && centre.y == nearer.y
                            ? nearerOff
                            : !touches_drawn_line(centre, r, lineTable[0]);
    }
    return pass;
}

// A pass's outcome: a failed radius test is too small or too large by the
// radii that pass; neither candidate rounding the corner is 3, or 1 where
// the nearer one's angles print as one.
StatusCode status_of(const Pass& pass, double r)
{
    if (pass.radiusFailed) return radius_failure(pass.radii, r);
    switch (pass.chosen.choice) {
    case Choice::Chosen: return Ok;
    case Choice::NoneRounds: return pass.chosen.nearerAsOne ? RadiusTooLarge : BasePointNotAtIntersection;
    case Choice::NotFinite:
    case Choice::PrintsAsOne: break;
    }
    return RadiusTooLarge;
}

// The outcome from the stored line's pass, and the rebuild where it is
// needed: `drawn` where it has been made already, otherwise made here.
FilletOutcome from_kept(const Pass& kept, const Pass* drawn, const CircleSide& circle, double r, FilletArc& out)
{
    // The rebuild's trigger: no fillet from the stored line (a failed radius
    // test, or no candidate that rounds the corner), or one off the line as
    // drawn.
    const bool noFillet = kept.radiusFailed || kept.chosen.choice == Choice::NoneRounds;
    const StatusCode keptStatus = status_of(kept, r);
    if (!noFillet && !kept.offDrawn) {
        if (keptStatus == Ok) out = kept.chosen.arc;
        return {keptStatus, false, kept.radii};
    }
    const Pass rebuilt = drawn ? *drawn : construct(LineForm::Drawn, r, circle, false);
    const StatusCode status = status_of(rebuilt, r);
    if (status == Ok) {
        out = rebuilt.chosen.arc;
        return {Ok, true, rebuilt.radii};
    }
    // A rebuild that finds none leaves the stored line's failure, or, where
    // the stored line's arc was off the line, gives its own. The radii that
    // pass are the line's as drawn where its radius tests failed too: the
    // stored form can move a long line's far end by more than the interval
    // is wide, and drawn the other way the stored form is another.
    if (noFillet) return {keptStatus, false, rebuilt.radiusFailed ? rebuilt.radii : kept.radii};
    return {status, true, rebuilt.radii};
}

}  // namespace

FilletOutcome fillet_line_arc(double r, FilletArc& out)
{
    const double sideSign = circle_side(sidePoint, arcTable[0]);
    const CircleSide circle = {sideSign > 0.0, offset_radius(arcTable[0], sideSign, r)};
    const Pass kept = construct(LineForm::Kept, r, circle, true);
    if (!kept.rebuildFollows) return from_kept(kept, nullptr, circle, r, out);
    // The rebuild first: where it finds the fillet, that is the outcome
    // whatever the stored line's chooser would have found. Otherwise the
    // stored line's pass is run through, for its failure.
    const Pass drawn = construct(LineForm::Drawn, r, circle, false);
    if (status_of(drawn, r) == Ok) {
        out = drawn.chosen.arc;
        return {Ok, true, drawn.radii};
    }
    return from_kept(construct(LineForm::Kept, r, circle, false), &drawn, circle, r, out);
}
