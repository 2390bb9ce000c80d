// math/portable_math.h: the transcendental functions the kernel uses, computed
// by this code alone so that every platform gets the same bits. (The Windows
// C runtimes take sin and cos from x87 instructions whose reduction near
// multiples of pi/2 is off by 1e-4 relative, which shows in the last field
// of a coordinate that should be 0, and their tan, acos and hypot differ from
// glibc's by an ulp now and then.)
//
// Each result is the double nearest the exact value (ties to even): for sin,
// cos and tan when |x| <= 64, for acos on [-1, 1], for atan2 and hypot
// everywhere, subnormal results included. Beyond 64, sin, cos and tan are
// within an ulp. NaN in, NaN out; infinities, signed zeros and arguments
// outside the domain as the C standard functions treat them.
#pragma once

double portable_sin(double x);
double portable_cos(double x);
double portable_tan(double x);
double portable_atan2(double y, double x);
double portable_acos(double x);
double portable_hypot(double x, double y);

// sin, cos and tan of one angle, each the double portable_sin, portable_cos
// and portable_tan return for it, from one argument reduction.
struct SinCosTan {
    double sin, cos, tan;
};
SinCosTan portable_sin_cos_tan(double x);
// sin and cos of one angle, the same doubles, from one reduction.
struct SinCos {
    double sin, cos;
};
SinCos portable_sin_cos(double x);
