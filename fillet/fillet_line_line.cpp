// fillet/fillet_line_line.cpp: the centre is the crossing of the two lines
// each moved by R towards the side point; the contact points are the feet of
// the centre on the lines.
#include <cmath>
#include <limits>

#include "fillet/construction.h"
#include "fillet/fillet.h"
#include "geom/elements.h"
#include "math/portable_math.h"

namespace {

// Below this |sin| of the angle between the offset lines' normals the lines
// are taken as parallel. Collinear pieces given in opposite directions get
// normals that differ by about 2e-8 through the rounded 6.2831853, so the
// bound must sit above that; any real corner is far above it.
constexpr double parallelTolerance = 1e-7;


// The contact points are the centre's feet on the two lines used.
class FeetOn : public CandidateAt {
public:
    FeetOn(const LineRecord& first, const LineRecord& second) : first_(first), second_(second) {}
    Candidate operator()(Point centre) const override
    {
        return {centre, foot_on_line(centre, first_), foot_on_line(centre, second_)};
    }

private:
    const LineRecord& first_;
    const LineRecord& second_;
};

// What one pass of the construction found, with the lines in one form.
struct Pass {
    bool parallel;
    Chosen chosen;
    bool offDrawn;  // the arc does not touch a line as drawn
};

// The construction with the lines a and b in one form: the stored records
// or the lines as drawn; their sides are those of the stored lines.
Pass construct(const LineRecord& a, const LineRecord& b, LineForm form, double r)
{
    const NormalForm first = offset_normal(a, side_sign(lineTable[0], sidePoint), r);
    const NormalForm second = offset_normal(b, side_sign(lineTable[1], sidePoint), r);
    // Cramer's rule: for the stored lines the determinant is taken as the
    // sine of the angle between the offset normals, for the lines as drawn
    // as their cross product.
    const double det = form == LineForm::Kept
                           ? portable_sin(portable_atan2(second.ny, second.nx) - portable_atan2(first.ny, first.nx))
                           : first.nx * second.ny - first.ny * second.nx;
    Pass pass = {true, {Choice::NotFinite, {}, false}, false};
    if (!(std::fabs(det) >= parallelTolerance)) return pass;
    pass.parallel = false;
    const Point centre = {(first.dist * second.ny - second.dist * first.ny) / det,
                          (second.dist * first.nx - first.dist * second.nx) / det};
    const FeetOn feet(a, b);
    pass.chosen = choose(basePoint, centre, nullptr, feet, r, form == LineForm::Kept ? Acceptance::FacingBase : Acceptance::WithinTolerance);
    if (form == LineForm::Kept && pass.chosen.choice == Choice::Chosen)
        pass.offDrawn = !touches_drawn_line(centre, r, lineTable[0]) ||
                        !touches_drawn_line(centre, r, lineTable[1]);
    return pass;
}

// A pass's outcome. A fillet of two lines sweeps 180 degrees less the
// corner's angle, so angles that print as one mean lines as good as
// parallel.
StatusCode status_of(const Pass& pass)
{
    if (pass.parallel) return BasePointNotAtIntersection;
    switch (pass.chosen.choice) {
    case Choice::Chosen: return Ok;
    case Choice::NotFinite: return RadiusTooLarge;
    case Choice::NoneRounds:
    case Choice::PrintsAsOne: break;
    }
    return BasePointNotAtIntersection;
}

}  // namespace

FilletOutcome fillet_line_line(double r, FilletArc& out)
{
    const Pass kept = construct(lineTable[0], lineTable[1], LineForm::Kept, r);
    // The rebuild's trigger: no fillet from the stored lines, or one off the
    // lines as drawn. Parallel lines have none either way.
    const bool noFillet = !kept.parallel && kept.chosen.choice == Choice::NoneRounds;
    if (!noFillet && !kept.offDrawn) {
        const StatusCode status = status_of(kept);
        if (status == Ok) out = kept.chosen.arc;
        return {status, false, everyRadius};
    }
    const Pass drawn = construct(line_as_drawn(lineTable[0]), line_as_drawn(lineTable[1]), LineForm::Drawn, r);
    StatusCode status = status_of(drawn);
    // A rebuild that finds none: the status of the stored lines' failure,
    // which is 3 for two lines, or the rebuild's where their arc was off
    // the lines.
    if (status == Ok) out = drawn.chosen.arc;
    else if (noFillet) status = BasePointNotAtIntersection;
    return {status, true, everyRadius};
}
