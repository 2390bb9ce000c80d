// fillet/fillet.h: the three constructions of the fillet arc of radius r
// that touches both picked elements on the side of sidePoint and faces
// basePoint. Each works on copies of the stored elements and fills all five
// fields of out, or none of them.
#pragma once

#include "geom/status.h"
#include "geom/geom.h"

// Every success is a real fillet of the corner at basePoint: an arc that
// touches both elements and sweeps less than half a turn. The failures:
// BasePointNotAtIntersection when no such arc rounds a corner at basePoint
// (for two lines also when they are as good as parallel); RadiusTooSmall
// when a radius test fails and some larger radius would pass every one of
// them with the same sides; RadiusTooLarge when none would, or when the arc
// could not be written (a field not finite, or, for arcs, start and end
// angles that print the same).
//
// A line is the line as drawn, through its end points. The stored record
// keeps it as a normal form and a direction angle that the rounded
// constants turn (by 2.7e-8 rad about the origin for a line through it, by
// 7.2e-9 rad about the first end point for one pointing below +x, onto the
// axis for a near-axis one). Each construction with a line first builds
// the fillet from the stored record, the kept construction; where that
// gives no fillet of the elements as drawn, it builds it once more, the
// same way, from the line as drawn: the rebuild. Its one trigger: the kept
// construction fails a radius test, or neither of its candidates rounds
// the corner, or its arc's contact point on a line lies farther than
// coordTolerance from that line as drawn (a long line, far from its first
// end point). Lines as good as parallel stay BasePointNotAtIntersection.
// A rebuilt arc is the one between its contact points that sweeps less than
// half a turn, and it is accepted when that arc, widened at each end by the
// angle that coordTolerance subtends at basePoint, holds basePoint's
// direction from its centre: basePoint lies only within coordTolerance of
// the elements, and at a near-flat or near-tangent corner its direction can
// fall just outside the real fillet. The candidates are chosen as in the
// kept construction: the nearer to sidePoint, unless it is not accepted.
// When the rebuild finds no fillet either, a kept construction that had
// none reports its own failure; one whose arc missed the drawn line
// reports the rebuild's.
//
// What the stored record still decides, where it and the drawn line agree
// within coordTolerance: the kept arc itself (the bytes written for every
// ordinary corner), which crossing is called the first candidate and so a
// tie between equally near candidates, and the side of the line a side
// point within coordTolerance of it lies on (the stored residue, a zero
// counting as the origin's side). Where they disagree by more, the drawn
// line decides: the base point (geom/base_point.cpp), the side, the arc.

// With the sides that the side point chose fixed, every radius test of a
// construction is linear in the radius, so the radii that pass them all form
// the open interval (lower, upper); none pass when `any` is false.
struct PassingRadii {
    bool any;
    double lower, upper;  // -inf or +inf where a side has no bound
};

// What a construction returns besides the arc.
struct FilletOutcome {
    StatusCode status;
    // The arc, or the failure, came from the line or lines as drawn.
    bool rebuilt;
    // For a failed radius test (RadiusTooSmall or RadiusTooLarge from it):
    // the radii that pass every radius test of the construction that gave
    // the status, with the line it used and the sides sidePoint chose; where
    // the rebuild failed its radius tests too, those of the line as drawn.
    // Otherwise every radius (two lines have no radius test).
    PassingRadii radii;
};

// Two lines: Ok, BasePointNotAtIntersection or RadiusTooLarge.
FilletOutcome fillet_line_line(double r, FilletArc& out);
// The first line and the first arc.
FilletOutcome fillet_line_arc(double r, FilletArc& out);
// The two arcs.
FilletOutcome fillet_arc_arc(double r, FilletArc& out);
