// fillet/construction.h: steps shared by the constructions.
#pragma once

#include "geom/status.h"
#include "geom/geom.h"

// A copy of line whose normal form is the line moved by r towards side (a
// side point exactly on the line counts as on the origin's side), kept in
// the form dist >= 0.
LineRecord offset_line(const LineRecord& line, Point side, double r);
// The radius of the circle concentric with arc on which the centre of a
// circle of radius r touching it on side's side lies: arc.r + r outside or
// on the circle, arc.r - r inside.
double offset_radius(const ArcRecord& arc, Point side, double r);
// Of the two candidate centres, the one nearer the side point: q1 only when
// strictly nearer, so a tie takes q2.
Point nearer_candidate(Point side, Point q1, Point q2);
// Orients the arc about centre through the contact points t0 and t1 so that
// its counter-clockwise sweep passes the direction of basePoint, converts
// the angles to degrees and fills out. RadiusTooLarge, out untouched, when a
// field would not be finite.
StatusCode finish_fillet(Point centre, Point t0, Point t1, double r, FilletArc& out);
