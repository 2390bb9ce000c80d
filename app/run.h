// app/run.h: one run of the tool, from the command line to the rewritten
// exchange file.
#pragma once

#include "app/output.h"
#include "geom/status.h"
#include "geom/geom.h"

extern FilletArc resultArc;  // the arc the chosen construction filled
// After a line-arc or arc-arc construction that ended in RadiusTooLarge or
// RadiusTooSmall: the radius nearest the one given, on the side the message
// names, at which the whole construction, run again on the same elements
// and base point, gives the arc; empty where none was found. Left as it was
// by every other outcome, which writes no hint.
extern RadiusHint radiusHint;

// Takes the options, reads the exchange file, constructs the fillet and
// rewrites the file. Returns the status reported in it (the process's exit
// status is 0 whatever this is).
StatusCode run(int argc, const char* const* argv);
// Chooses the construction from the counts of lines and arcs read and runs
// the base-point search and, when `radius` is valid (a number, not negative;
// radiusIsNumber false when the text that set it held none), the
// construction, and after a line-arc or arc-arc construction that ended in
// RadiusTooLarge or RadiusTooSmall sets radiusHint. NotTwoElements when one
// of the lines has no length.
// The default is for callers that set `radius` themselves, as a number, and
// call this without a command line: the tests, the preview and the fuzzers.
// The run passes what its options found.
StatusCode construct_fillet(bool radiusIsNumber = true);
