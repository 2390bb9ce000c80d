// app/usage.cpp: the usage and the version, printed on standard output. The
// version comes from the build (FILLET_VERSION, the project's version).
#include "app/usage.h"

#include <cstdio>
#include <cstring>

#ifndef FILLET_VERSION
#error "FILLET_VERSION must be defined by the build"
#endif

namespace {

#ifdef _WIN32
// Doubled because the macro is pasted into a string literal: the text shows one backslash, as wide
// as the slash, so the columns line up on both platforms.
#define FILLET_SEPARATOR "\\"
#else
#define FILLET_SEPARATOR "/"
#endif

// FILLET_VERSION has to be a quoted string, since it is joined to its neighbours at compile time;
// a bare 1.2.3 would not compile.
const char usage[] =
    "fillet " FILLET_VERSION ": rounds a corner of a drawing for a CAD program.\n"
    "\n"
    "Usage: fillet [/P<folder>" FILLET_SEPARATOR "] [/R<radius>] [/B<batch file>]\n"
    "  /P<folder>" FILLET_SEPARATOR "     the folder of the exchange file jwc_temp.txt, ending in its\n"
    "                  separator; without /P, the current folder\n"
    "  /R<radius>      the corner radius, in the drawing's units (5.0 without /R);\n"
    "                  after /B also stored in that batch file\n"
    "  /B<batch file>  the batch file that keeps the radius in characters 18 to 24\n"
    "                  of its ninth line\n"
    "  The options are taken from left to right, each value directly after its\n"
    "  two characters, in capitals; other arguments are ignored.\n"
    "\n"
    "The CAD program writes the picked elements and two indicated points into\n"
    "jwc_temp.txt and starts fillet, which rewrites that file with the arc (the\n"
    "records \"ci\" and \"hr\") or with a message (\"he\"). The exit status is always 0.\n"
    "\n"
    "  fillet /?, fillet -h, fillet --help   this text\n"
    "  fillet --version                      the version\n";

const char version[] = "fillet " FILLET_VERSION "\n";

}  // namespace

bool answer_query(int argc, const char* const* argv)
{
    // The program's name counts too, so 2 means a single argument: "--help --help" gives 3 and is
    // a run. This also guards the read of argv[1].
    if (argc != 2) return false;
    const char* const arg = argv[1];
    const char* answer = nullptr;
    // Whole strings are compared, so "/?x" matches nothing, leaves answer null and becomes a run.
    if (std::strcmp(arg, "/?") == 0 || std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0)
        answer = usage;
    else if (std::strcmp(arg, "--version") == 0)
        answer = version;
    if (!answer) return false;
    // fputs adds no line end of its own; both texts carry theirs.
    std::fputs(answer, stdout);
    std::fflush(stdout);
    return true;
}
