// fillet/construction.h: steps shared by the constructions.
#pragma once

#include "geom/status.h"
#include "geom/geom.h"

// +1 when side lies against line's normal (on the origin's side of a line
// that misses the origin) or exactly on the line, -1 on the side the normal
// points to: which way the fillet's offsets move.
double side_sign(const LineRecord& line, Point side);
// A copy of line whose normal form is the line moved by r towards side (a
// side point exactly on the line counts as on the origin's side), kept in
// the form dist >= 0.
LineRecord offset_line(const LineRecord& line, Point side, double r);
// The radius of the circle concentric with arc on which the centre of a
// circle of radius r touching it on side's side lies: arc.r + r outside or
// on the circle, arc.r - r inside.
double offset_radius(const ArcRecord& arc, Point side, double r);

// With the sides that the side point chose fixed, every radius test of a
// construction is linear in the radius, so the radii that pass them all form
// the open interval (lower, upper); none pass when `any` is false.
struct PassingRadii {
    bool any;
    double lower, upper;  // -inf or +inf where a side has no bound
};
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
// True when the arc sweeps less than half a turn, as every fillet of a
// corner does.
bool rounds_corner(const FilletArc& arc);
// The sweep and the angles written decide an outcome only for a radius
// above the coordinate tolerance: below it the contact points and the base
// point coincide with the centre for angle_to, and the angles are 0.
bool above_tolerance(double r);
// True when the arc record would carry start and end angles that read as the
// same direction, which a host may take for a full circle.
bool angles_print_equal(const FilletArc& arc);

// The line through its end points as drawn, in normal form: the unit
// normal from the end points' difference, turned to agree with the stored
// normal, and beside it the distance moved by r towards the side point, on
// the side that the stored residue chose. The stored direction was taken
// with the rounded 6.2831853 and turns the line by about 7.2e-9 rad about
// its first end point; far from that point, or where a flat or tangent
// corner magnifies the turn, the drawn line is the better one.
struct DrawnLine {
    LineRecord line;    // nx, ny, dist only; dist may be negative
    double ux, uy;      // unit direction from the first end point to the second
    double offsetDist;  // the same line moved by r towards the side point
};
DrawnLine drawn_line(const LineRecord& stored, Point side, double r);

// The arc of radius r about c.centre between its contact points that
// sweeps less than half a turn, whichever way the base point lies.
FilletArc short_arc(const Candidate& c, double r);
// True when the direction of base from the arc's centre lies on the arc
// widened on each side by the angle that coordTolerance subtends at base's
// distance from the centre: the base point lies only within that tolerance
// of the elements, so near a flat or tangent corner its direction can fall
// just outside the real fillet.
bool faces_within_tolerance(Point base, const FilletArc& arc);
// True when the arc is finite in every field.
bool is_finite_arc(const FilletArc& arc);

// Fills out with the arc about c facing base. RadiusTooLarge, out untouched,
// when a field would not be finite.
StatusCode finish_fillet(Point base, const Candidate& c, double r, FilletArc& out);
// The candidate about a centre, with its contact points on the two elements.
using CandidateAt = Candidate (*)(Point centre);
// The two crossings q1 and q2 of the offset elements are the centres of two
// candidates: the one nearer side (q1 only when strictly nearer, so a tie
// takes q2), unless its arc facing base sweeps half a turn or more and the
// other one's does not.
// BasePointNotAtIntersection when neither rounds a corner at base;
// RadiusTooLarge when the arc's angles would print equal (its contact points
// lie in one direction from the centre) or a field would not be finite. Out
// is filled only on Ok. neitherRounds, where given, tells whether neither
// candidate rounded the corner, whichever of the two failures followed.
StatusCode finish_nearer(Point base, Point side, Point q1, Point q2, CandidateAt candidate, double r,
                         FilletArc& out, bool* neitherRounds = nullptr);
