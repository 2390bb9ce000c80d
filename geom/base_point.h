// geom/base_point.h: the search for the corner of the indicated rectangle
// that lies on the picked elements.
#pragma once

#include <cstdint>

#include "geom/status.h"

constexpr std::int16_t baseModeLines = 0;  // two lines: a corner within coordTolerance of both as drawn
constexpr std::int16_t baseModeArcs = 1;   // an arc involved: a corner on any arc's circle

// Ok: basePoint and sidePoint set. BasePointNotAtIntersection: both untouched.
StatusCode find_base_point(std::int16_t mode);
