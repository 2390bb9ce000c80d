// math/portable_math_detail.h: the inside of math/portable_math.cpp that the
// tests and the checking tool look at. The kernel uses portable_math.h only.
#pragma once

namespace portable_math_detail {

// How many times a function's double-double result lay too close to the
// middle between two doubles, so that the triple-double path (or, for
// hypot, the exact comparison) decided the rounding. Counted since the
// program started; the kernel is single-threaded.
extern unsigned long accurateRuns;

// The largest relative difference seen between a double-double result and
// the triple-double one the accurate path computed for the same call: a
// measure of the double-double error (the rounding test assumes < 2^-100).
extern double worstDoubleDoubleError;

// The triple-double value (before the sign of atan2 is applied) the
// accurate path rounded last, for the checking tool to measure its error.
extern double lastTripleDouble[3];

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

}  // namespace portable_math_detail
