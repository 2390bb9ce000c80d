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
// The scales of layer groups 0 to 15 as the last "hs" record wrote them,
// each converted only when an "lg" record uses it (the exchange reader's
// layer_scale): the record's text after its keyword where it fits (the
// tokens found in it when a scale is wanted), otherwise each scale read
// into a number as the text came. Empty at the start: every scale 0.
struct ScaleRecord {
    static constexpr int textSize = 256;  // sixteen scales of up to 15 characters
    char text[textSize];
    int length;
    bool read;  // the text did not fit: the scales are in numbers
    DecimalNumber numbers[layerGroupCount];
};
extern ScaleRecord scaleTable;
extern std::int16_t layerGroup;                   // the last "lg" record; valid 0 to 15
extern Point hnPoint1, hnPoint2;                  // the two indicated points

extern Point basePoint;  // the corner of the indicated rectangle on the elements
extern Point sidePoint;  // the corner diagonally opposite basePoint

extern double radius;  // the corner radius R, 5.0 unless the options set it

// Puts all of the above and both tolerances back to their values at the start of a run.
void reset_elements();
