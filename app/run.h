// app/run.h: one run of the tool, from the command line to the rewritten
// exchange file.
#pragma once

#include <string>

#include "geom/status.h"
#include "geom/geom.h"

extern std::string exchangeDir;  // "/P": the exchange file's directory, ending in its separator
extern std::string batchPath;    // "/B": the batch file holding the radius; empty when none
extern FilletArc resultArc;      // the arc the chosen construction filled

// Takes the options, reads the exchange file, constructs the fillet and
// rewrites the file. Returns the status reported in it (the process's exit
// status is 0 whatever this is).
StatusCode run(int argc, const char* const* argv);
// Chooses the construction from the counts of lines and arcs read and runs
// the base-point search and the construction.
StatusCode construct_fillet();
