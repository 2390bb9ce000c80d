// app/run.cpp: the run driver. Each step runs only while the status is Ok;
// the first non-zero status goes straight to the output.
#include "app/run.h"

#include <cstring>
#include <new>

#include "app/output.h"
#include "exchange/batch_radius.h"
#include "exchange/exchange_file.h"
#include "exchange/number.h"
#include "fillet/fillet.h"
#include "geom/base_point.h"
#include "geom/elements.h"

std::string exchangeDir;
std::string batchPath;
FilletArc resultArc;

namespace {

bool has_option(const char* arg, const char* option)
{
    return std::strncmp(arg, option, 2) == 0;
}

// Options are taken from left to right, each value directly after its two
// characters, which are compared exactly (capitals only). Anything else is
// ignored. A batch file that cannot be opened makes the status
// BatchFileNotFound, and the remaining options are still taken.
StatusCode take_options(int argc, const char* const* argv)
{
    StatusCode status = Ok;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '\0' || arg[1] == '\0') continue;  // too short for any option
        const char* value = arg + 2;
        if (has_option(arg, "/P")) {
            exchangeDir = value;
        } else if (has_option(arg, "/R")) {
            // Set at once; written back only when a "/B" stood before it.
            radius = read_number(value, value + std::strlen(value));
            if (!batchPath.empty() && write_batch_radius(batchPath, value) != Ok) status = BatchFileNotFound;
        } else if (has_option(arg, "/B")) {
            batchPath = value;
            if (read_batch_radius(batchPath) != Ok) status = BatchFileNotFound;
        }
    }
    return status;
}

}  // namespace

StatusCode construct_fillet()
{
    if (lineCount == 2 && arcCount == 0) {
        const StatusCode status = find_base_point(baseModeLines);
        return status == Ok ? fillet_line_line(resultArc) : status;
    }
    if (lineCount == 1 && arcCount == 1) {
        const StatusCode status = find_base_point(baseModeArcs);
        return status == Ok ? fillet_line_arc(resultArc) : status;
    }
    if (lineCount == 0 && arcCount == 2) {
        const StatusCode status = find_base_point(baseModeArcs);
        return status == Ok ? fillet_arc_arc(resultArc) : status;
    }
    if (lineCount + static_cast<long long>(arcCount) < 2) return BasePointNotAtIntersection;
    return NotTwoElements;
}

StatusCode run(int argc, const char* const* argv)
{
    reset_elements();
    exchangeDir.clear();
    batchPath.clear();
    resultArc = FilletArc{};

    // BatchFileNotFound skips reading and construction but is still reported
    // in the exchange file: left as the host wrote it, the host would read
    // its own records back as the result.
    StatusCode status = take_options(argc, argv);
    if (status == Ok) {
        try {
            status = read_exchange_file(exchangeDir);
        } catch (const std::bad_alloc&) {
            status = CannotOpenExchangeFile;  // a line too long to hold in memory
        }
    }
    if (status == Ok) status = construct_fillet();
    return write_exchange_result(exchangeDir, status, resultArc);
}
