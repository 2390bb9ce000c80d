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
};

// The side point's side of the circle does not depend on the line's form:
// both passes take it, and the offset radius, from here.
struct CircleSide {
    bool outside;  // outside the circle or on it
    double reach;  // the offset radius
};

Pass construct(LineForm form, double r, const CircleSide& circle)
{
    const ArcRecord& arc = arcTable[0];
    const UsedLine used = use_line(lineTable[0], sidePoint, form, false);
    const LineRecord moved = offset_line(used, r);
    const double reach = circle.reach;
    Pass pass = {true, everyRadius, {Choice::NotFinite, {}, false}, false};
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
    pass.chosen = choose(basePoint, nearer, other, contacts, r,
                         form == LineForm::Kept ? Acceptance::FacingBase : Acceptance::WithinTolerance);
    if (form == LineForm::Kept && pass.chosen.choice == Choice::Chosen)
        pass.offDrawn = !touches_drawn_line({pass.chosen.arc.cx, pass.chosen.arc.cy}, r, lineTable[0], used.error);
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

}  // namespace

FilletOutcome fillet_line_arc(double r, FilletArc& out)
{
    const double sideSign = unit_sign(circle_gap(sidePoint, arcTable[0]));
    const CircleSide circle = {sideSign > 0.0, offset_radius(arcTable[0], sideSign, r)};
    const Pass kept = construct(LineForm::Kept, r, circle);
    // The rebuild's trigger: no fillet from the stored line (a failed radius
    // test, or no candidate that rounds the corner), or one off the line as
    // drawn.
    const bool noFillet = kept.radiusFailed || kept.chosen.choice == Choice::NoneRounds;
    const StatusCode keptStatus = status_of(kept, r);
    if (!noFillet && !kept.offDrawn) {
        if (keptStatus == Ok) out = kept.chosen.arc;
        return {keptStatus, false, kept.radii};
    }
    const Pass drawn = construct(LineForm::Drawn, r, circle);
    const StatusCode status = status_of(drawn, r);
    if (status == Ok) {
        out = drawn.chosen.arc;
        return {Ok, true, drawn.radii};
    }
    // A rebuild that finds none leaves the stored line's failure, or, where
    // the stored line's arc was off the line, gives its own. The radii that
    // pass are the line's as drawn where its radius tests failed too: the
    // stored form can move a long line's far end by more than the interval
    // is wide, and drawn the other way the stored form is another.
    if (noFillet) return {keptStatus, false, drawn.radiusFailed ? drawn.radii : kept.radii};
    return {status, true, drawn.radii};
}
