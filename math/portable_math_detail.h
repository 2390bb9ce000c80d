// math/portable_math_detail.h: the inside of math/portable_math.cpp that the
// tests and the checking tool look at. The kernel uses portable_math.h only.
#pragma once

namespace portable_math_detail {

// One call that the fast path did not decide, as the instrument below sees
// it. Stage 1: the fast value lay too near the middle between two doubles
// for its error bound, and the double-double path ran. Stage 2: that one
// could not decide either (or was forced to go on), and the triple-double
// path, for hypot the exact comparison of squares, decided the rounding.
struct Fallback {
    const char* function;  // "sin", "cos", "tan", "atan2", "acos" or "hypot"
    int stage;
    // Stage 2, not hypot: the relative difference between the double-double
    // result and the triple-double one (the rounding test assumes < 2^-100),
    // and the triple-double value rounded (before the sign of atan2).
    double doubleDoubleError;
    double tripleDouble[3];
};

// Called on every fallback when set. Null in the tool, where no call measures
// or records anything; the tests and the checking tool set it. The kernel is
// single-threaded.
using Instrument = void (*)(const Fallback&);
extern Instrument instrument;

// The functions with the accurate path forced, whatever the double-double
// result: the tests compare these against the reference as well, since the
// ordinary calls reach them too rarely to be checked by sampling. The
// trigonometric ones take |x| <= 64 (beyond that the accurate path does not
// exist and they return the faithful result).
double sin_accurate(double x);
double cos_accurate(double x);
double tan_accurate(double x);
double atan2_accurate(double y, double x);
double acos_accurate(double x);
double hypot_accurate(double x, double y);

// The fast paths' values before rounding, hi + lo, and the bound on their
// relative error that the rounding test assumes; bound 0 where the fast path
// does not take the argument. For the checking tool, which measures the
// error against MPFR.
struct FastValue {
    double hi, lo, bound;
};
FastValue sin_fast(double x);
FastValue cos_fast(double x);
FastValue tan_fast(double x);
FastValue atan2_fast(double y, double x);
FastValue acos_fast(double x);
FastValue hypot_fast(double x, double y);

}  // namespace portable_math_detail
