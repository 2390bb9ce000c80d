// geom/elements.h: the picked elements and points of one run. The exchange-file
// reader fills them, the base-point search and the constructions read them.
#pragma once

#include <cstdint>

#include "decimal/number.h"
#include "geom/geom.h"

constexpr int storedElementCount = 2;  // lines and arcs beyond two are only counted
constexpr int layerGroupCount = 16;

extern LineRecord lineTable[storedElementCount];  // the first two lines, normalised
extern int lineCount;                             // line records in the file, also beyond two
extern bool lineWithoutDirection;                 // a stored line's end points coincided when read
extern ArcRecord arcTable[storedElementCount];    // the first two arcs, angles in radians
extern int arcCount;                              // "ci" records in the file, also beyond two
// The scale of each layer group, as the last "hs" record wrote it; each is
// converted only when an "lg" record uses it. Start at 0.
extern DecimalNumber scaleTable[layerGroupCount];
extern std::int16_t layerGroup;                   // the last "lg" record; valid 0 to 15
extern Point hnPoint1, hnPoint2;                  // the two indicated points

extern Point basePoint;  // the corner of the indicated rectangle on the elements
extern Point sidePoint;  // the corner diagonally opposite basePoint

extern double radius;  // the corner radius R, 5.0 unless the options set it

// Puts all of the above and both tolerances back to their values at the start of a run.
void reset_elements();
