// fillet/fillet.h: the three constructions of the fillet arc of radius
// `radius` that touches both picked elements on the side of sidePoint and
// faces basePoint. Each works on copies of the stored elements and fills
// all five fields of out, or none of them.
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

// Where the stored directions (taken with the rounded 6.2831853) have moved
// the fillet of a near-flat or near-tangent corner, a construction with a
// line builds it again from the line or lines as drawn. Such a rebuilt arc
// is the one between its contact points that sweeps less than half a turn:
// it need not pass the direction from its centre to basePoint exactly, since
// basePoint lies only within coordTolerance of the elements. The line-arc
// rebuild still asks that the direction lie on its arc widened by the angle
// that coordTolerance subtends there.
// True after a construction whose arc was so rebuilt, false after any other.
extern bool arcFromDrawnLines;

// Two lines: Ok, BasePointNotAtIntersection or RadiusTooLarge.
StatusCode fillet_line_line(FilletArc& out);
// The first line and the first arc.
StatusCode fillet_line_arc(FilletArc& out);
// The two arcs.
StatusCode fillet_arc_arc(FilletArc& out);
