// app/run.cpp: the run driver. Each step runs only while the status is Ok;
// the first non-zero status goes straight to the output.
#include "app/run.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/output.h"
#include "exchange/batch_radius.h"
#include "exchange/exchange_file.h"
#include "decimal/number.h"
#include "decimal/radius_text.h"
#include "fillet/fillet.h"
#include "geom/base_point.h"
#include "geom/elements.h"

FilletArc resultArc;
RadiusHint radiusHint;

namespace {

// What the options leave for the rest of the run besides the radius itself.
struct Options {
    // The texts stay in argv, which outlives the run.
    const char* exchangeDir = "";  // "/P": the exchange file's directory, ending in its separator
    const char* batchPath = "";    // "/B": the batch file holding the radius; empty when none
    bool radiusIsNumber = true; // false when the text that last set the radius held no number
};

// Options are taken from left to right, each value directly after its two
// characters, which are compared exactly (capitals only). Anything else is
// ignored. A batch file that cannot be opened makes the status
// BatchFileNotFound, and the remaining options are still taken. This is the
// one place that sets the radius.
StatusCode take_options(int argc, const char* const* argv, Options& options)
{
    StatusCode status = Ok;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '/' || arg[1] == '\0') continue;  // no option
        const char letter = arg[1];
        const char* value = arg + 2;
        if (letter == 'P') {
            options.exchangeDir = value;
        } else if (letter == 'R') {
            // Set at once; written back only when a "/B" stood before it, and
            // only a usable radius, so that one typo does not break every
            // later run that reads the batch file. A batch file whose ninth
            // line is no radius line keeps no radius: this one is used all
            // the same.
            const char* const end = value + std::strlen(value);
            const char* stop = nullptr;
            radius = read_number(value, end, &stop);
            options.radiusIsNumber = stop != value;
            const bool usable = options.radiusIsNumber && !(radius < 0.0);
            if (usable && options.batchPath[0] != '\0' && write_batch_radius(options.batchPath, value) != Ok)
                status = BatchFileNotFound;
        } else if (letter == 'B') {
            options.batchPath = value;
            BatchRadius field;
            if (read_batch_radius(options.batchPath, field) != Ok) {
                status = BatchFileNotFound;
            } else {
                // No number where the field belongs (a ninth line too short
                // for it, or none) is no radius either: the run reports it
                // rather than use one the drafter does not see in the file.
                radius = field.value;
                options.radiusIsNumber = field.isNumber;
            }
        }
    }
    return status;
}

using Construction = FilletOutcome (*)(double r, FilletArc& out);

// The radii a hint tries at most: the end of the interval rounded towards
// its inside, then steps of one unit of the last digit further in. Near an
// end the arc may still sweep half a turn (the base point sees it the long
// way round) or have angles that print as one, over a few such steps; a
// hole wider than seven of them is no longer where the arc begins, and the
// message then goes without a hint.
constexpr int hintRadiiTried = 8;

// The radius of at most seven characters nearest the end of the passing
// radii on the side the status names, rounded towards that side, as "/R"
// would read its text back, at which the construction gives an arc. The
// end is taken no farther out than r itself: a radius inside the interval
// that failed asks for one beyond itself.
RadiusHint fitting_radius(StatusCode status, const PassingRadii& radii, Construction construct)
{
    const double r = radius;
    if (!std::isfinite(r) || !radii.any || !(radii.lower < radii.upper)) return {};
    const bool up = status == RadiusTooSmall;
    const double end = up ? std::fmax(radii.lower, r) : std::fmin(radii.upper, r);
    ShortDecimal x = {};
    if (!short_decimal_toward(end, up, x)) return {};
    RadiusHint hint = {};
    for (int i = 0; i < hintRadiiTried; ++i) {
        const int size = write_short_decimal(x, hint.text);
        const double tried = read_back_short_decimal(hint.text, size);
        if (up ? !(tried < radii.upper) : !(tried > radii.lower)) break;  // through to the interval's other end
        FilletArc arc = {};
        if (construct(tried, arc).status == Ok) {
            hint.size = size;
            return hint;
        }
        if (!step_short_decimal(x, up)) break;
    }
    return {};
}

// The base-point search, then the radius check, then the construction. The
// radius is checked only once the base point is found, so that every
// earlier outcome stays as it is. After messages 1 and 6 of a construction
// that names the radius that fits (namesRadius), the search for that radius
// runs; no other outcome pays for it.
StatusCode locate_and_construct(std::int16_t mode, Construction construct, bool namesRadius, bool validRadius)
{
    StatusCode status = find_base_point(mode);
    if (status != Ok) return status;
    if (!validRadius) return RadiusNotValid;
    const FilletOutcome outcome = construct(radius, resultArc);
    status = outcome.status;
    if (status == RadiusTooLarge || status == RadiusTooSmall)
        radiusHint = namesRadius ? fitting_radius(status, outcome.radii, construct) : RadiusHint{};
    return status;
}

}  // namespace

// Zero is a valid radius (its arc is the crossing itself); -0 counts as zero.
StatusCode construct_fillet(bool radiusIsNumber)
{
    const bool validRadius = radiusIsNumber && radius >= 0.0;
    const bool twoLines = lineCount == 2 && arcCount == 0;
    const bool lineAndArc = lineCount == 1 && arcCount == 1;
    // A line of no length is no element: the two elements are not there.
    if ((twoLines || lineAndArc) && lineWithoutDirection) return NotTwoElements;
    if (twoLines) return locate_and_construct(baseModeLines, fillet_line_line, false, validRadius);
    if (lineAndArc) return locate_and_construct(baseModeArcs, fillet_line_arc, true, validRadius);
    if (lineCount == 0 && arcCount == 2) return locate_and_construct(baseModeArcs, fillet_arc_arc, true, validRadius);
    if (lineCount + static_cast<long long>(arcCount) < 2) return BasePointNotAtIntersection;
    return NotTwoElements;
}

StatusCode run(int argc, const char* const* argv)
{
    reset_elements();
    resultArc = FilletArc{};
    Options options;

    // BatchFileNotFound skips reading and construction but is still reported
    // in the exchange file: left as the host wrote it, the host would read
    // its own records back as the result.
    StatusCode status = take_options(argc, argv, options);
    // The exchange file's path, for the reading and the writing alike.
    const PathBuffer path(options.exchangeDir, exchangeFileName);
    // The reader holds no line, so reading allocates nothing; a path too
    // long for any file names none that can be opened.
    if (status == Ok) status = path.fits() ? read_exchange_path(path.c_str()) : CannotOpenExchangeFile;
    if (status == Ok) status = construct_fillet(options.radiusIsNumber);
    return write_exchange_result(path, status, resultArc, radiusHint);
}
