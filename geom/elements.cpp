// geom/elements.cpp: storage and start-of-run values of the run's elements.
#include "geom/elements.h"

// Shared by the static initialiser of radius and by reset_elements, so a first run and a reset one
// start from the same 5.0.
constexpr double defaultRadius = 5.0;

LineRecord lineTable[storedElementCount];
int lineCount;
bool lineWithoutDirection;
ArcRecord arcTable[storedElementCount];
int arcCount;
ScaleRecord scaleTable;
std::int16_t layerGroup;
Point hnPoint1, hnPoint2;
Point basePoint, sidePoint;
double radius = defaultRadius;

void reset_elements()
{
    for (LineRecord& line : lineTable) line = LineRecord{};
    for (ArcRecord& arc : arcTable) arc = ArcRecord{};
    lineCount = 0;
    lineWithoutDirection = false;
    arcCount = 0;
    // Only the length and the flag are cleared: with both at zero the record counts as empty,
    // whatever text and numbers still hold.
    scaleTable.length = 0;
    scaleTable.read = false;
    layerGroup = 0;
    hnPoint1 = hnPoint2 = Point{};
    basePoint = sidePoint = Point{};
    radius = defaultRadius;
    // The reader rescales both tolerances at "lg" records; without this, a second run in the same
    // process would inherit the previous scale.
    coordTolerance = baseCoordTolerance;
    fineTolerance = baseFineTolerance;
}
