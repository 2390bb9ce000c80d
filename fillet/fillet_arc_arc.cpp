// fillet/fillet_arc_arc.cpp: the centre is the crossing, nearer the side
// point, of the two circles concentric with the arcs at r + R (side point
// outside) or r - R (inside), found by the law of cosines in the triangle of
// the two centres and the crossing.
#include <cmath>
#include <limits>

#include "fillet/construction.h"
#include "fillet/fillet.h"
#include "geom/elements.h"
#include "math/portable_math.h"

namespace {

// The offset radii are r1 +- R and r2 +- R by the sides; the tests ask for
// positive offset radii and |r1' - r2'| < d < r1' + r2'. Outside both
// circles that is |r1 - r2| < d and R > (d - r1 - r2)/2; inside both, upper
// bounds only; outside the first and inside the second r1 + r2 > d, R < r2
// and (r2 - r1 - d)/2 < R < (d - r1 + r2)/2, and the mirror. A d of 0
// (concentric within the tolerance) never passes.
PassingRadii passing_radii(const ArcRecord& first, const ArcRecord& second, bool outside1, bool outside2, double d)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const double r1 = first.r;
    const double r2 = second.r;
    if (outside1 && outside2) return {std::fabs(r1 - r2) < d, (d - r1 - r2) / 2.0, infinity};
    if (!outside1 && !outside2)
        return {std::fabs(r1 - r2) < d, -infinity, std::fmin(std::fmin(r1, r2), (r1 + r2 - d) / 2.0)};
    if (outside1) return {r1 + r2 > d, (r2 - r1 - d) / 2.0, std::fmin(r2, (d - r1 + r2) / 2.0)};
    return {r1 + r2 > d, (r1 - r2 - d) / 2.0, std::fmin(r1, (d - r2 + r1) / 2.0)};
}

// The contact points: the points of the two circles in the centre's
// direction.
class TowardBoth : public CandidateAt {
public:
    Candidate operator()(Point centre) const override
    {
        return {centre, point_toward(centre, arcTable[0]), point_toward(centre, arcTable[1])};
    }
};

// A crossing of the offset circles: on the first one, of radius r1, in the
// direction `angle` from its centre.
class CrossingAt : public OtherCrossing {
public:
    CrossingAt(const ArcRecord& first, double r1, double angle) : first_(&first), r1_(r1), angle_(angle) {}
    Point operator()() const override
    {
        const SinCos a = portable_sin_cos(angle_);
        return {first_->cx + r1_ * a.cos, first_->cy + r1_ * a.sin};
    }

private:
    const ArcRecord* first_;
    double r1_, angle_;
};

}  // namespace

FilletOutcome fillet_arc_arc(double r, FilletArc& out)
{
    const ArcRecord& first = arcTable[0];
    const ArcRecord& second = arcTable[1];
    // Nearly concentric centres have distance 0 and fail the first crossing test.
    const double d = point_distance(first.cx, first.cy, second.cx, second.cy);
    // The side point's side of each circle: the offset radii, and the radii
    // that pass when one of them fails.
    const double side1 = circle_side(sidePoint, first);
    const double side2 = circle_side(sidePoint, second);
    const auto failure = [&] {
        const PassingRadii radii = passing_radii(first, second, side1 > 0.0, side2 > 0.0, d);
        return FilletOutcome{radius_failure(radii, r), false, radii};
    };
    const double r1 = offset_radius(first, side1, r);
    if (!(r1 > 0.0)) return failure();
    const double r2 = offset_radius(second, side2, r);
    if (!(r2 > 0.0)) return failure();

    // Touching counts as not crossing in both tests.
    if (!(std::fabs(r1 - r2) < d)) return failure();
    if (!(r1 + r2 > d)) return failure();

    // The tests above are the conditions for -1 < c < 1, but offset circles
    // that touch to within the last bits of d can still round c just outside
    // it: that is a radius that does not fit, not a case to clamp.
    // The 2 of the law of cosines is a stored single-precision constant, like
    // storedHalfTurnDegrees: the f is on purpose, not a slip. A float holds 2
    // exactly and is widened to a double before the product, so c has the
    // bits it would have with 2.0.
    const double c = (r1 * r1 - r2 * r2 + d * d) / (2.0f * r1 * d);
    if (!(c >= -1.0 && c <= 1.0)) return failure();
    const double alpha = portable_acos(c);
    const double phi = angle_to(first.cx, first.cy, second.cx, second.cy);

    // The crossings at phi + alpha (left of the direction from the first
    // centre to the second) and phi - alpha. Their bisector runs through the
    // first centre within 7.3e-9 rad of the centres' difference (the stored
    // 2 pi's shortfall where phi was wrapped), and they lie r1 sin(alpha)
    // from it: the side point's side of that difference tells the nearer
    // one, and only the crossings the chooser tries are formed. Where that
    // is not certain (or the arc cosine is too near +-1 for sin(alpha) to
    // follow from c), both are formed and their distances compared.
    constexpr double bisectorTurn = 7.3e-9;
    constexpr double leastSine = 1e-3;
    const double sine = std::sqrt(std::fmax(0.0, 1.0 - c * c));
    const double dx = second.cx - first.cx;
    const double dy = second.cy - first.cy;
    const int side = sine >= leastSine ? nearer_by_side(sidePoint, {first.cx, first.cy}, -dy, dx, bisectorTurn,
                                                        0.999 * r1 * sine, r1, 0.0)
                                       : 0;
    const double beta1 = phi + alpha;
    const double beta2 = phi - alpha;
    Point nearer = {};
    Point formed = {};
    const FormedCrossing formedOther(formed);
    CrossingAt lazyOther(first, r1, 0.0);
    const OtherCrossing* other = &formedOther;
    if (side != 0) {
        nearer = CrossingAt(first, r1, side > 0 ? beta1 : beta2)();
        lazyOther = CrossingAt(first, r1, side > 0 ? beta2 : beta1);
        other = &lazyOther;
    } else {
        const Point q1 = CrossingAt(first, r1, beta1)();
        const Point q2 = CrossingAt(first, r1, beta2)();
        const bool firstNearer = first_nearer(sidePoint, q1, q2);
        nearer = firstNearer ? q1 : q2;
        formed = firstNearer ? q2 : q1;
    }
    // Contact points from the stored records, in the centre's direction.
    const Chosen chosen = choose(basePoint, nearer, other, TowardBoth(), r, Acceptance::FacingBase);
    StatusCode status = RadiusTooLarge;  // not finite, or angles that print as one
    if (chosen.choice == Choice::Chosen) status = Ok;
    if (chosen.choice == Choice::NoneRounds && !chosen.nearerAsOne) status = BasePointNotAtIntersection;
    if (status == Ok) out = chosen.arc;
    return {status, false, everyRadius};
}
