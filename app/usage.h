// app/usage.h: the answers to a person who asks the tool what it is. The
// CAD program never passes these arguments.
#pragma once

// When the command line is exactly one of "/?", "-h" and "--help" (the
// usage) or "--version" (the line "fillet X.Y.Z"), alone and spelled so,
// prints the answer on standard output and returns true: no file is read or
// written. False for every other command line, which is a run.
bool answer_query(int argc, const char* const* argv);
