// geom/portable_math.cpp: sin, cos and atan after the classic fdlibm
// polynomial kernels (Sun Microsystems, freely distributable), with a
// Cody-Waite reduction by pi/2 for the arguments this tool meets: angles
// within a few turns of 0. Every step is an IEEE double operation, so the
// results are bit-identical wherever double arithmetic is IEEE and no fused
// multiply-add is formed (the build turns contraction off).
#include "geom/portable_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

int exponent_of(double x)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return static_cast<int>((bits >> 52) & 0x7FF);
}

// sin on [-pi/4, pi/4]; y is the tail of x (x + y is the reduced argument).
double kernel_sin(double x, double y)
{
    constexpr double S1 = -1.66666666666666324348e-01;
    constexpr double S2 = 8.33333333332248946124e-03;
    constexpr double S3 = -1.98412698298579493134e-04;
    constexpr double S4 = 2.75573137070700676789e-06;
    constexpr double S5 = -2.50507602534068634195e-08;
    constexpr double S6 = 1.58969099521155010221e-10;
    const double z = x * x;
    const double v = z * x;
    const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos on [-pi/4, pi/4].
double kernel_cos(double x, double y)
{
    constexpr double C1 = 4.16666666666666019037e-02;
    constexpr double C2 = -1.38888888888741095749e-03;
    constexpr double C3 = 2.48015872894767294178e-05;
    constexpr double C4 = -2.75573143513906633035e-07;
    constexpr double C5 = 2.08757232129817482790e-09;
    constexpr double C6 = -1.13596475577881948265e-11;
    const double z = x * x;
    const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// Beyond this the three-part pi/2 no longer reduces exactly enough; no angle
// of this tool comes near it, and there the C library's own result is used.
constexpr double reductionLimit = 1e5;

// x - n pi/2 as y0 + y1 with |y0 + y1| <= pi/4 (slightly more at worst),
// pi/2 split into three parts, each step taken only when cancellation asks
// for more bits.
int reduce(double x, double& y0, double& y1)
{
    constexpr double invpio2 = 6.36619772367581382433e-01;
    constexpr double pio2_1 = 1.57079632673412561417e+00;
    constexpr double pio2_1t = 6.07710050650619224932e-11;
    constexpr double pio2_2 = 6.07710050630396597660e-11;
    constexpr double pio2_2t = 2.02226624879595063154e-21;
    constexpr double pio2_3 = 2.02226624871116645580e-21;
    constexpr double pio2_3t = 8.47842766036889956997e-32;

    const double fn = std::nearbyint(x * invpio2);
    const int n = static_cast<int>(fn);
    double r = x - fn * pio2_1;
    double w = fn * pio2_1t;
    y0 = r - w;
    const int j = exponent_of(x);
    if (j - exponent_of(y0) > 16) {
        double t = r;
        w = fn * pio2_2;
        r = t - w;
        w = fn * pio2_2t - ((t - r) - w);
        y0 = r - w;
        if (j - exponent_of(y0) > 49) {
            t = r;
            w = fn * pio2_3;
            r = t - w;
            w = fn * pio2_3t - ((t - r) - w);
            y0 = r - w;
        }
    }
    y1 = (r - y0) - w;
    return n;
}

constexpr double quarterPi = 7.85398163397448278999e-01;

}  // namespace

double portable_sin(double x)
{
    if (std::isnan(x) || std::isinf(x)) return x - x;
    if (std::fabs(x) <= quarterPi) return std::fabs(x) < 0x1p-27 ? x : kernel_sin(x, 0.0);
    if (std::fabs(x) > reductionLimit) return std::sin(x);
    double y0 = 0;
    double y1 = 0;
    switch (reduce(x, y0, y1) & 3) {
    case 0: return kernel_sin(y0, y1);
    case 1: return kernel_cos(y0, y1);
    case 2: return -kernel_sin(y0, y1);
    default: return -kernel_cos(y0, y1);
    }
}

double portable_cos(double x)
{
    if (std::isnan(x) || std::isinf(x)) return x - x;
    if (std::fabs(x) <= quarterPi) return kernel_cos(x, 0.0);
    if (std::fabs(x) > reductionLimit) return std::cos(x);
    double y0 = 0;
    double y1 = 0;
    switch (reduce(x, y0, y1) & 3) {
    case 0: return kernel_cos(y0, y1);
    case 1: return -kernel_sin(y0, y1);
    case 2: return -kernel_cos(y0, y1);
    default: return kernel_sin(y0, y1);
    }
}

// The quotient of the two: within two ulps, and the same on every platform.
double portable_tan(double x)
{
    return portable_sin(x) / portable_cos(x);
}

namespace {

// atan for x >= 0.
double atan_positive(double x)
{
    constexpr double atanhi[] = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                                 9.82793723247329054082e-01, 1.57079632679489655800e+00};
    constexpr double atanlo[] = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                                 1.39033110312309984516e-17, 6.12323399573676603587e-17};
    constexpr double aT[] = {3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
                             -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
                             6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
                             -3.65315727442169155270e-02, 1.62858201153657823623e-02};
    if (x >= 0x1p66) return atanhi[3] + atanlo[3];
    int id = -1;
    if (x < 0.4375) {
        if (x < 0x1p-27) return x;
    } else if (x < 1.1875) {
        if (x < 0.6875) {
            id = 0;
            x = (2.0 * x - 1.0) / (2.0 + x);
        } else {
            id = 1;
            x = (x - 1.0) / (x + 1.0);
        }
    } else if (x < 2.4375) {
        id = 2;
        x = (x - 1.5) / (1.0 + 1.5 * x);
    } else {
        id = 3;
        x = -1.0 / x;
    }
    const double z = x * x;
    const double w = z * z;
    const double s1 = z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
    const double s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
    if (id < 0) return x - x * (s1 + s2);
    return atanhi[id] - ((x * (s1 + s2) - atanlo[id]) - x);
}

constexpr double pi = 3.1415926535897931160e+00;
constexpr double piLo = 1.2246467991473531772e-16;
constexpr double halfPi = 1.5707963267948965580e+00;

}  // namespace

// The quadrants and signed zeros as the standard atan2 has them.
double portable_atan2(double y, double x)
{
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const bool negativeY = std::signbit(y);
    const double signY = negativeY ? -1.0 : 1.0;
    if (y == 0.0) return std::signbit(x) ? signY * pi : y;
    if (x == 0.0) return signY * halfPi;
    if (std::isinf(x)) {
        if (std::isinf(y)) return signY * (x > 0 ? pi / 4 : 3 * pi / 4);
        return x > 0 ? signY * 0.0 : signY * pi;
    }
    if (std::isinf(y)) return signY * halfPi;

    const int k = exponent_of(y) - exponent_of(x);
    double z = 0;
    if (k > 60) {
        z = halfPi + 0.5 * piLo;
    } else if (x < 0 && k < -60) {
        z = 0.0;
    } else {
        z = atan_positive(std::fabs(y / x));
    }
    if (x > 0) return negativeY ? -z : z;
    return negativeY ? (z - piLo) - pi : pi - (z - piLo);
}

// acos from the sine-cosine pair, (1 - x)(1 + x) keeping the precision near +-1.
double portable_acos(double x)
{
    if (!(std::fabs(x) <= 1.0)) return std::numeric_limits<double>::quiet_NaN();
    return portable_atan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

// Scaled by the larger magnitude, so nothing overflows or underflows early.
double portable_hypot(double x, double y)
{
    double a = std::fabs(x);
    double b = std::fabs(y);
    if (std::isinf(a) || std::isinf(b)) return std::numeric_limits<double>::infinity();
    if (std::isnan(a) || std::isnan(b)) return a + b;
    if (a < b) {
        const double t = a;
        a = b;
        b = t;
    }
    if (a == 0.0) return 0.0;
    const double r = b / a;
    return a * std::sqrt(1.0 + r * r);
}
