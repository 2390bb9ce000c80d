// preview/preview.h: an SVG picture of a run, for people looking at why a fillet
// came out where it did.
#pragma once

#include <string>

#include "app/output.h"
#include "geom/status.h"
#include "geom/geom.h"

// Draws the elements read (segments and picked arcs solid, their lines and
// circles faint), the indicated rectangle, the base and side points, and the
// fillet arc with its centre, contact points and radius, or for a failed run
// the message as the tool writes it (messages 1 and 6 with hint, the radius
// that fits, where it has one). y points up as in the drawing.
std::string render_preview(StatusCode status, const FilletArc& arc, const RadiusHint& hint = {});

// fillet-preview EXCHANGE_FILE [-R radius] [-o out.svg]: reads the file
// (never rewriting it), runs the search and construction in-process and
// writes the SVG to out.svg or stdout. Exit status 0; 1 when the file cannot
// be read or the SVG written; 2 with a usage line for bad arguments.
int preview_main(int argc, const char* const* argv);
