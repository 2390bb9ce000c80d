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
PassingRadii passing_radii(const UsedLine& used, const ArcRecord& arc, Point side)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const LineRecord& line = used.line;
    const double u = used.side * (line.dist - (arc.cx * line.nx + arc.cy * line.ny));
    if (unit_sign(circle_gap(side, arc)) > 0.0) return {u > -arc.r, (u - arc.r) / 2.0, infinity};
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

// What one pass of the construction found, with the line in one form.
struct Pass {
    bool radiusFailed;  // a radius test failed
    PassingRadii radii;
    Chosen chosen;
    bool offDrawn;  // the arc does not touch the line as drawn
};

Pass construct(LineForm form, double r)
{
    const ArcRecord& arc = arcTable[0];
    const UsedLine used = use_line(lineTable[0], sidePoint, form, true);
    const LineRecord moved = offset_line(used, r);
    const double reach = offset_radius(arc, sidePoint, r);
    Pass pass = {true, everyRadius, {Choice::NotFinite, {}, false}, false};
    // Signed distance of the arc's centre from the offset line; touching
    // (|t| equal to the offset radius) counts as missing. The first test:
    // inside a circle no larger than R.
    const double t = moved.dist - (arc.cx * moved.nx + arc.cy * moved.ny);
    if (!(reach > 0.0) || !(std::fabs(t) < reach)) {
        pass.radii = passing_radii(used, arc, sidePoint);
        return pass;
    }
    pass.radiusFailed = false;
    const Point foot = {arc.cx + t * moved.nx, arc.cy + t * moved.ny};
    const double h = std::sqrt(reach * reach - t * t);  // half the chord
    // Along the line and its reverse.
    const Point q1 = {foot.x + h * used.ux, foot.y + h * used.uy};
    const Point q2 = {foot.x + h * used.backx, foot.y + h * used.backy};
    const FootAndToward contacts(used.line, arc);
    pass.chosen = choose(basePoint, sidePoint, q1, q2, contacts, r,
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
    const Pass kept = construct(LineForm::Kept, r);
    // The rebuild's trigger: no fillet from the stored line (a failed radius
    // test, or no candidate that rounds the corner), or one off the line as
    // drawn.
    const bool noFillet = kept.radiusFailed || kept.chosen.choice == Choice::NoneRounds;
    const StatusCode keptStatus = status_of(kept, r);
    if (!noFillet && !kept.offDrawn) {
        if (keptStatus == Ok) out = kept.chosen.arc;
        return {keptStatus, false, kept.radii};
    }
    const Pass drawn = construct(LineForm::Drawn, r);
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
