// bench/portable_math_bench.cpp: the cost of one call of each portable math
// function beside the C library's (glibc's) on the same arguments: angles
// over a full turn, cosines over [-1, 1], vectors and sides of drawing size.
//   cmake -S . -B build-bench -DFILLET_BENCH=ON -DBUILD_TESTING=OFF
//   cmake --build build-bench --target portable_math_bench
//   build-bench/portable_math_bench
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/math_arguments.h"
#include "math/portable_math.h"

namespace {

constexpr int count = 1024;
const MathArguments args(count);

template <double (*f)(double)>
void one(benchmark::State& state, const std::vector<double>& a)
{
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(a[i]));
        i = (i + 1) & (count - 1);
    }
}
template <double (*f)(double, double)>
void two(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(args.y[i], args.x[i]));
        i = (i + 1) & (count - 1);
    }
}

double libSin(double x) { return std::sin(x); }
double libCos(double x) { return std::cos(x); }
double libTan(double x) { return std::tan(x); }
double libAcos(double x) { return std::acos(x); }
double libAtan2(double y, double x) { return std::atan2(y, x); }
double libHypot(double x, double y) { return std::hypot(x, y); }

void Sin(benchmark::State& s) { one<portable_sin>(s, args.angle); }
void SinLibm(benchmark::State& s) { one<libSin>(s, args.angle); }
void Cos(benchmark::State& s) { one<portable_cos>(s, args.angle); }
void CosLibm(benchmark::State& s) { one<libCos>(s, args.angle); }
void Tan(benchmark::State& s) { one<portable_tan>(s, args.angle); }
void TanLibm(benchmark::State& s) { one<libTan>(s, args.angle); }
void Acos(benchmark::State& s) { one<portable_acos>(s, args.cosine); }
void AcosLibm(benchmark::State& s) { one<libAcos>(s, args.cosine); }
void Atan2(benchmark::State& s) { two<portable_atan2>(s); }
void Atan2Libm(benchmark::State& s) { two<libAtan2>(s); }
void Hypot(benchmark::State& s) { two<portable_hypot>(s); }
void HypotLibm(benchmark::State& s) { two<libHypot>(s); }

}  // namespace

BENCHMARK(Sin);
BENCHMARK(SinLibm);
BENCHMARK(Cos);
BENCHMARK(CosLibm);
BENCHMARK(Tan);
BENCHMARK(TanLibm);
BENCHMARK(Acos);
BENCHMARK(AcosLibm);
BENCHMARK(Atan2);
BENCHMARK(Atan2Libm);
BENCHMARK(Hypot);
BENCHMARK(HypotLibm);
BENCHMARK_MAIN();
