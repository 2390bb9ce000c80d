// bench/portable_math_calls.cpp: 10^5 calls of one function in one loop, for
// callgrind to count (bench/run.sh runs it with --toggle-collect=measured):
//   portable_math_calls FUNCTION
// FUNCTION is sin, cos, tan, sin_cos_tan (the three of one angle), sin_cos (the two), acos, atan2 or hypot for the portable
// math, the same with "libm-" before it for the C library's, or "none" for
// the loop alone (an empty function), to subtract.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bench/math_arguments.h"
#include "math/portable_math.h"

namespace {

constexpr int calls = 100000;

volatile double sink;

__attribute__((noinline)) double nothing(double x) { return x; }
__attribute__((noinline)) double nothing2(double y, double) { return y; }
double lib_sin(double x) { return std::sin(x); }
double lib_cos(double x) { return std::cos(x); }
double lib_tan(double x) { return std::tan(x); }
double lib_acos(double x) { return std::acos(x); }
double lib_atan2(double y, double x) { return std::atan2(y, x); }
double lib_hypot(double x, double y) { return std::hypot(x, y); }
double sincos_sum(double x)
{
    const SinCosTan v = portable_sin_cos_tan(x);
    return v.sin + v.cos + v.tan;
}
double sin_cos_sum(double x)
{
    const SinCos v = portable_sin_cos(x);
    return v.sin + v.cos;
}
double lib_sin_cos_sum(double x) { return std::sin(x) + std::cos(x); }
double lib_sincos_sum(double x) { return std::sin(x) + std::cos(x) + std::tan(x); }

__attribute__((noinline)) void measured(double (*f)(double), const std::vector<double>& a)
{
    for (int i = 0; i < calls; ++i) sink = f(a[static_cast<unsigned>(i)]);
}
__attribute__((noinline)) void measured2(double (*f)(double, double), const MathArguments& a)
{
    for (int i = 0; i < calls; ++i) sink = f(a.y[static_cast<unsigned>(i)], a.x[static_cast<unsigned>(i)]);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: portable_math_calls FUNCTION\n");
        return 2;
    }
    const MathArguments args(calls);
    const char* f = argv[1];
    struct One {
        const char* name;
        double (*f)(double);
        const std::vector<double>& a;
    };
    const One ones[] = {
        {"none", nothing, args.angle},          {"sin", portable_sin, args.angle},
        {"cos", portable_cos, args.angle},      {"tan", portable_tan, args.angle},
        {"sin_cos_tan", sincos_sum, args.angle},     {"acos", portable_acos, args.cosine},
        {"sin_cos", sin_cos_sum, args.angle},        {"libm-sin_cos", lib_sin_cos_sum, args.angle},
        {"libm-sin", lib_sin, args.angle},      {"libm-cos", lib_cos, args.angle},
        {"libm-tan", lib_tan, args.angle},      {"libm-sin_cos_tan", lib_sincos_sum, args.angle},
        {"libm-acos", lib_acos, args.cosine},
    };
    for (const One& o : ones)
        if (std::strcmp(o.name, f) == 0) {
            measured(o.f, o.a);
            return 0;
        }
    struct Two {
        const char* name;
        double (*f)(double, double);
    };
    const Two twos[] = {{"none2", nothing2},        {"atan2", portable_atan2},   {"hypot", portable_hypot},
                        {"libm-atan2", lib_atan2}, {"libm-hypot", lib_hypot}};
    for (const Two& t : twos)
        if (std::strcmp(t.name, f) == 0) {
            measured2(t.f, args);
            return 0;
        }
    std::fprintf(stderr, "no function %s\n", f);
    return 2;
}
