// fillet/fillet.h: the three constructions of the fillet arc of radius
// `radius` that touches both picked elements on the side of sidePoint and
// faces basePoint. Each works on copies of the stored elements and fills
// all five fields of out, or none of them.
#pragma once

#include "geom/status.h"
#include "geom/geom.h"

// Two lines. Ok, or BasePointNotAtIntersection for parallel lines (no single
// crossing of the offset lines), or RadiusTooLarge when the result would not
// be finite.
StatusCode fillet_line_line(FilletArc& out);
// The first line and the first arc. Ok, or RadiusTooLarge.
StatusCode fillet_line_arc(FilletArc& out);
// The two arcs. Ok, or RadiusTooLarge.
StatusCode fillet_arc_arc(FilletArc& out);
