// fillet/construction.h: steps shared by the constructions.
#pragma once

#include <cmath>

#include "fillet/fillet.h"
#include "geom/geom.h"
#include "geom/status.h"

// The side sign and the touch test where the stored residue leaves them
// open: from the line as drawn.
double side_sign_as_drawn(const LineRecord& stored, Point side, double kept);
bool touches_as_drawn(Point centre, double r, const LineRecord& stored);

// +1 when side lies against line's normal (on the origin's side of a line
// that misses the origin) or exactly on the line, -1 on the side the normal
// points to: which way the fillet's offsets move. By the stored residue,
// unless the side point lies farther than coordTolerance from the line as
// drawn, on the other side of it.
inline double side_sign(const LineRecord& stored, Point side)
{
    // Residue of the side point: positive against the normal's direction.
    const double residue = stored.dist - (side.x * stored.nx + side.y * stored.ny);
    const double kept = unit_sign(residue);
    // The drawn residue is off the stored one by at most the stored form's
    // error: where the stored one is farther from 0, they agree in sign.
    if (std::fabs(residue) > stored_line_error(side, stored)) return kept;
    return side_sign_as_drawn(stored, side, kept);
}
// True when a circle of radius r about centre touches the stored line as
// drawn: its distance from the line through the end points is r within
// coordTolerance. An arc placed by the stored form can miss it: the stored
// form is turned about its first end point, and the second candidate of a
// line and a circle is taken along the stored pi, which moves it off the
// offset line by 4.6e-8 times the half chord.
inline bool touches_drawn_line(Point centre, double r, const LineRecord& stored)
{
    const double gap = std::fabs(std::fabs(line_residue(centre, stored)) - r);
    const double error = stored_line_error(centre, stored);
    if (gap <= coordTolerance - error) return true;
    if (gap > coordTolerance + error) return false;
    return touches_as_drawn(centre, r, stored);
}

// Which form of a picked line a construction works with.
enum class LineForm {
    Kept,   // the stored record: normal form and direction angle
    Drawn,  // through the end points, no stored constant
};
// A line as a construction uses it: the normal form for the offset and the
// contact points, the side, and for the drawn form the directions along it
// in which the two crossings with an offset circle lie (the stored form's
// are its direction angle and that plus the stored pi).
struct UsedLine {
    LineForm form;
    LineRecord line;      // nx, ny, dist; for the drawn form dist may be negative
    double side;          // side_sign of the stored line
    double ux, uy;        // along the line, for the drawn form
    double backx, backy;  // the reverse
};
UsedLine use_line(const LineRecord& stored, Point side, LineForm form);
// A normal form: nx*x + ny*y = dist.
struct NormalForm {
    double nx, ny, dist;
};
// The line's normal form moved by r towards the side (side_sign) of it,
// kept in the form dist >= 0.
inline NormalForm offset_normal(const LineRecord& line, double side, double r)
{
    const double d = line.dist - side * r;
    if (d < 0.0) return {-line.nx, -line.ny, std::fabs(d)};
    return {line.nx, line.ny, d};
}
// A copy of the used line whose normal form is the line moved by r towards
// the side point, kept in the form dist >= 0.
LineRecord offset_line(const UsedLine& line, double r);
// The radius of the circle concentric with arc on which the centre of a
// circle of radius r touching it on the side point's side lies, given
// sideSign, the unit_sign of the side point's circle_gap: arc.r + r outside
// or on the circle, arc.r - r inside.
double offset_radius(const ArcRecord& arc, double sideSign, double r);

// What a construction without a radius test, or whose radius passed them
// all, returns as its passing radii: every radius.
constexpr PassingRadii everyRadius = {true, -HUGE_VAL, HUGE_VAL};
// The failure to report when radius r failed a radius test:
// RadiusTooSmall when some larger radius passes every test, otherwise
// RadiusTooLarge.
StatusCode radius_failure(const PassingRadii& radii, double r);

// A fillet that touches both elements: its centre and its contact points.
struct Candidate {
    Point centre, t0, t1;
};
// Orients the arc of radius r about c.centre between its contact points so
// that its counter-clockwise sweep passes the direction of base, converts
// the angles to degrees. The arc is a rounding of the corner at base when
// that sweep is less than half a turn.
FilletArc arc_facing(Point base, const Candidate& c, double r);
// The arc of radius r about c.centre between its contact points that
// sweeps less than half a turn, whichever way the base point lies.
FilletArc short_arc(const Candidate& c, double r);
// True when the arc sweeps less than half a turn, as every fillet of a
// corner does.
bool rounds_corner(const FilletArc& arc);
// True when the direction of base from the arc's centre lies on the arc
// widened on each side by the angle that coordTolerance subtends at base's
// distance from the centre: the base point lies only within that tolerance
// of the elements, so near a flat or tangent corner its direction can fall
// just outside the real fillet.
bool faces_within_tolerance(Point base, const FilletArc& arc);
// faces_within_tolerance(base, arc) for arc, short_arc of c: where the
// base point's direction lies clearly between c's contact points (by more
// than the degrees written stray from the directions), without the
// widening's angle.
bool short_arc_faces(Point base, const Candidate& c, const FilletArc& arc);
// The sweep and the angles written decide an outcome only for a radius
// above the coordinate tolerance: below it the contact points and the base
// point coincide with the centre for angle_to, and the angles are 0.
bool above_tolerance(double r);
// True when the arc record would carry start and end angles that read as the
// same direction, which a host may take for a full circle.
bool angles_print_equal(const FilletArc& arc);
// True when the arc is finite in every field.
bool is_finite_arc(const FilletArc& arc);

// The candidate about a centre, with its contact points on the two elements.
class CandidateAt {
public:
    virtual Candidate operator()(Point centre) const = 0;

protected:
    ~CandidateAt() = default;
};
// How the chooser writes a candidate's arc and when it accepts it.
enum class Acceptance {
    // The kept construction: the arc facing the base point, accepted when it
    // sweeps less than half a turn.
    FacingBase,
    // The rebuild: the short arc, accepted when, widened by the tolerance's
    // angle, it holds the base point's direction (faces_within_tolerance).
    WithinTolerance,
};
// What the chooser found.
enum class Choice {
    Chosen,       // arc holds the fillet
    NotFinite,    // a field of the nearer candidate's arc would not be finite
    NoneRounds,   // neither candidate is accepted
    PrintsAsOne,  // the chosen arc's angles would print the same
};
struct Chosen {
    Choice choice;
    FilletArc arc;     // for Chosen
    bool nearerAsOne;  // for NoneRounds: the nearer candidate's angles print the same
};

// True when side lies strictly nearer q1 than q2 by their distances as
// portable_hypot gives them from the rounded differences: a tie is not
// nearer. Distances whose squares lie clearly apart are told by the squares.
bool first_nearer(Point side, Point q1, Point q2);
// Two candidate centres that lie, each within `spread` and the rounding,
// at distance h on either side of a line through `on`, the first on the
// side that (nx, ny) points to, the line itself within the angle `turn` of
// the normal to (nx, ny); both within `reach` of `on`. +1 when side is
// certainly strictly nearer the first by first_nearer, -1 when certainly
// not, 0 when that is not certain from these bounds: the difference of
// the two distances is then too small, or a bound not finite. It tells the
// nearer crossing before either is formed.
int nearer_by_side(Point side, Point on, double nx, double ny, double turn, double h, double reach,
                   double spread);

// The crossing the chooser tries second, formed only when it does.
class OtherCrossing {
public:
    virtual Point operator()() const = 0;

protected:
    ~OtherCrossing() = default;
};
// A crossing formed already, read when the chooser asks for it.
class FormedCrossing : public OtherCrossing {
public:
    explicit FormedCrossing(const Point& q) : q_(q) {}
    Point operator()() const override { return q_; }

private:
    const Point& q_;
};
// The one chooser of the three constructions. The crossings of the offset
// elements are the centres of two candidates (two lines have one: `other`
// is null): the nearer one to the side point (the first crossing only when
// strictly nearer, so a tie takes the second), unless it is not accepted
// and the other one is. For a radius not above coordTolerance the nearer
// one is taken as it is.
Chosen choose(Point base, Point nearer, const OtherCrossing* other, const CandidateAt& candidate, double r,
              Acceptance acceptance);
