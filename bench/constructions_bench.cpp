// bench/constructions_bench.cpp: the three constructions in-process, from
// elements already read and a base point already found.
#include <benchmark/benchmark.h>

#include <string>

#include "app/run.h"
#include "exchange/exchange_file.h"
#include "fillet/fillet.h"
#include "geom/base_point.h"
#include "geom/elements.h"

namespace {

// The elements, base point and radius are shared globals, so the previous benchmark's are cleared
// first; the search for the base point needs the elements already read.
void load(const std::string& records, std::int16_t mode)
{
    reset_elements();
    read_exchange_text(records);
    find_base_point(mode);
    radius = 2.0;  // fits every corner below
}

template <FilletOutcome (*construct)(double, FilletArc&)>
void run(benchmark::State& state, const char* records, std::int16_t mode)
{
    load(records, mode);
    FilletArc arc = {};
    // Tried once before timing: after SkipWithError the loop below runs no iteration, so a failing
    // construction is never timed.
    if (construct(radius, arc).status != Ok) state.SkipWithError("the corner does not fit");
    for (auto _ : state) {
        benchmark::DoNotOptimize(construct(radius, arc));
        benchmark::DoNotOptimize(arc);
    }
}

void LineLine(benchmark::State& state)
{
    run<fillet_line_line>(state, "0 0 10 0\n0 0 10 10\nhn 0 0 8 3\n", baseModeLines);
}
void LineArc(benchmark::State& state)
{
    // The line x = 5 meets the circle of radius 10 at y = sqrt(100 - 25) = 8.6602540, the first
    // point given.
    run<fillet_line_arc>(state, "5 -20 5 20\nci 0 0 10\nhn 5 8.6602540 7 6\n", baseModeArcs);
}
void ArcArc(benchmark::State& state)
{
    // Equal circles 15 apart cross midway, at x = 7.5, y = sqrt(100 - 56.25) = 6.6143783.
    run<fillet_arc_arc>(state, "ci 0 0 10\nci 15 0 10\nhn 7.5 6.6143783 5 7\n", baseModeArcs);
}

}  // namespace

BENCHMARK(LineLine);
BENCHMARK(LineArc);
BENCHMARK(ArcArc);
BENCHMARK_MAIN();
