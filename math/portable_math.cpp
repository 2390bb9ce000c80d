// math/portable_math.cpp: correctly rounded sin, cos, tan, atan2, acos and
// hypot from double arithmetic alone.
//
// Each of sin, cos, tan, atan2 and acos first takes a fast path: the value
// in double around one or two exact products, as hi + lo with a relative
// error below 2^-63 (2^-62 for tan), proved where each is defined; a cheap
// test decides whether every value within that error rounds to the same
// double, and then that double is the result (about 999 calls in 1,000;
// the checking tool measures the fast values' errors against MPFR and has
// seen at most 2^-65.4 over 10^6 calls of each). hypot's fast path corrects
// the double root by the residual of exact squares, within 2^-100, and is
// decided the same way. Otherwise the result is computed as a double-double (an unevaluated
// sum hi + lo of two doubles, about 106 bits) whose relative error stays
// below 2^-100, then rounded once. When that value lies so near the middle between
// two doubles that an error of 2^-100 could carry it across, the result is
// recomputed as a triple-double (about 159 bits; errors measured below
// 2^-156 against MPFR, counted as below 2^-140) and rounded exactly; hypot
// instead settles the rounding by an exact comparison of squares. That the
// triple-double suffices assumes no argument's exact result lies within
// 2^-140 of a midpoint; this code does not prove it. All of it is plain
// IEEE double addition, subtraction, multiplication, division and square
// root, each correctly rounded by the hardware, so the bits are the same on every platform that evaluates
// doubles as doubles (the fast paths do some of it on the two lanes of an
// SSE2 vector, each lane rounded as a double). Products are split with Veltkamp's constant 2^27 + 1
// and multiplied exactly by Dekker's method: no fused multiply-add, which on
// some targets is a library routine or an x87 instruction.
//
// Constants, tables and polynomial coefficients come from
// tools/portable_math_tables.py, with the error bound of every fit.
//
// Error budget of the double-double paths (u = 2^-53; each line a bound on
// the relative error it adds to the final value). This is a hand analysis,
// not a machine-checked one; the checking tool measures the error against
// the triple-double path and has seen at most 2^-103.3 (tan, 2 x 10^5 calls).
//   sin, cos, tan:
//   - reduction by pi/2 (|x| <= 64): pi/2 carried to 188 bits, remainder at
//     least 2^-60.5: 41 * 2^-189 / 2^-60.5 < 2^-123; four two-sum steps with
//     one rounded low part each: < 4 u^2 = 2^-104;
//   - table values sin(j/64), cos(j/64) as double-doubles: 2^-106 each,
//     times at most 3 for the sum S cos t + C sin t (j = 1, t = -1/128);
//   - the polynomials: below 2^-123 (the script's rigorous bounds); their
//     evaluation: the leading terms in double-double with a few u^2 each,
//     the small tail in double where its own error falls below 2^-108;
//   - the final products and sums, and the division for tan: < 8 u^2.
//   atan2, acos:
//   - the table angle atan2(s, c) of its two doubles s, c as a double-double
//     (2^-107), so the rounding of s and c costs nothing;
//   - Y c - X s summed from exact products (2 u^2 of itself), X c + Y s and
//     their quotient d (4 u^2); the polynomial of d below 2^-113, evaluated
//     as above; the sum with the table angle, and with pi or pi/2 (carried
//     to 106 bits, >= pi/4 of the result): < 6 u^2;
//   - for acos the second coordinate sqrt((1 - x)(1 + x)): 3 u^2, which
//     changes the angle by at most that relative amount.
//   hypot: the sum of two exact squares and one correction of the root:
//     < 4 u^2.
// Each totals below 2^-101. The rounding test allows 2^-100 (times 1.004).
#include "math/portable_math.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "math/bits.h"
#include "math/portable_math_detail.h"
#include "math/portable_math_tables.h"

#if FLT_EVAL_METHOD != 0
#error "the double-double arithmetic needs every double operation rounded to double (SSE2, not x87)"
#endif

portable_math_detail::Instrument portable_math_detail::instrument = nullptr;

namespace {

namespace tab = portable_math_tables;

// ---------------------------------------------------------------------------
// Bits and powers of two.

// 2^k for -1074 <= k <= 1023.
double pow2(int k)
{
    if (k >= -1022) return from_bits(static_cast<std::uint64_t>(k + 1023) << 52);
    return from_bits(std::uint64_t{1} << (k + 1074));
}

// The unbiased exponent of a normal double.
int exponent_of(double x)
{
    return static_cast<int>((bits_of(x) >> 52) & 0x7ff) - 1023;
}

bool is_nan(double x) { return x != x; }
bool is_inf(double x) { return std::fabs(x) > DBL_MAX; }

// The neighbours of a finite nonzero double.
double next_up(double x)
{
    const std::uint64_t b = bits_of(x);
    return from_bits(x > 0 ? b + 1 : b - 1);
}
double next_down(double x)
{
    const std::uint64_t b = bits_of(x);
    return from_bits(x > 0 ? b - 1 : b + 1);
}

const double nan_value = std::numeric_limits<double>::quiet_NaN();

// Rounds to the nearest integer (ties to even) for |x| < 2^51.
double nearest_integer(double x)
{
    const double shifter = 0x1.8p52;
    return (x + shifter) - shifter;
}

// ---------------------------------------------------------------------------
// Double-double arithmetic.

struct DD {
    double hi, lo;
};

DD two_sum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Requires |a| >= |b| (or a == 0).
DD fast_two_sum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

// a = hi + lo with hi of at most 26 significant bits. |a| < 2^996.
DD split(double a)
{
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double h = c - (c - a);
    return {h, a - h};
}

DD two_prod(double a, double b)
{
    const double p = a * b;
    const DD x = split(a);
    const DD y = split(b);
    const double e = ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
    return {p, e};
}

// a^2 - a*a for |a| <= 2^500, exact when a*a >= 2^-916 (Dekker's product of
// a double with itself: the halves' own products and twice their cross
// product are exact, and so is each partial sum).
inline __attribute__((always_inline)) double square_low(double a, double p)
{
    const DD h = split(a);
    return ((h.hi * h.hi - p) + (h.hi + h.hi) * h.lo) + h.lo * h.lo;
}

DD neg(DD a) { return {-a.hi, -a.lo}; }

// Sum without restriction on cancellation: about 2 u^2 relative.
DD add(DD a, DD b)
{
    DD s = two_sum(a.hi, b.hi);
    const DD t = two_sum(a.lo, b.lo);
    s.lo += t.hi;
    s = fast_two_sum(s.hi, s.lo);
    s.lo += t.lo;
    return fast_two_sum(s.hi, s.lo);
}

// Sum when |a| >= |b| and no cancellation happens (same signs, or |b| much
// smaller than |a|).
DD add_small(DD a, DD b)
{
    const DD s = fast_two_sum(a.hi, b.hi);
    return fast_two_sum(s.hi, s.lo + (a.lo + b.lo));
}

DD add_d(DD a, double b)
{
    DD s = two_sum(a.hi, b);
    s.lo += a.lo;
    return fast_two_sum(s.hi, s.lo);
}

DD mul(DD a, DD b)
{
    DD p = two_prod(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return fast_two_sum(p.hi, p.lo);
}

DD mul_d(DD a, double b)
{
    DD p = two_prod(a.hi, b);
    p.lo += a.lo * b;
    return fast_two_sum(p.hi, p.lo);
}

DD div(DD a, DD b)
{
    const double q1 = a.hi / b.hi;
    const DD p = two_prod(q1, b.hi);
    const double r = (((a.hi - p.hi) - p.lo) + a.lo) - q1 * b.lo;
    return fast_two_sum(q1, r / b.hi);
}

// sqrt of a positive double-double.
DD sqrt_dd(DD a)
{
    const double s = __builtin_sqrt(a.hi);
    const DD p = two_prod(s, s);
    const double r = ((a.hi - p.hi) - p.lo) + a.lo;
    return fast_two_sum(s, r / (2.0 * s));
}

DD dd_of(const double (&c)[2]) { return {c[0], c[1]}; }
DD dd_of3(const double (&c)[3]) { return {c[0], c[1]}; }

// ---------------------------------------------------------------------------
// Triple-double arithmetic for the accurate path: h + m + l with the parts
// roughly non-overlapping. Each operation keeps the error near 2^-155 of the
// result; speed does not matter here.

struct TD {
    double h, m, l;
};

TD td(double a) { return {a, 0.0, 0.0}; }
TD td(DD a) { return {a.hi, a.lo, 0.0}; }
TD td_of(const double (&c)[3]) { return {c[0], c[1], c[2]}; }
TD tneg(TD a) { return {-a.h, -a.m, -a.l}; }

TD renormalize(double h, double m, double l)
{
    DD t = two_sum(m, l);
    DD u = two_sum(h, t.hi);
    t = two_sum(u.lo, t.lo);
    u = fast_two_sum(u.hi, t.hi);
    const DD v = two_sum(u.lo, t.lo);
    return {u.hi, v.hi, v.lo};
}

TD tadd_d(TD a, double b)
{
    const DD s = two_sum(a.h, b);
    const DD t = two_sum(a.m, s.lo);
    return renormalize(s.hi, t.hi, t.lo + a.l);
}

TD tadd(TD a, TD b)
{
    return tadd_d(tadd_d(tadd_d(a, b.h), b.m), b.l);
}

TD tmul(TD a, TD b)
{
    const DD p0 = two_prod(a.h, b.h);
    const DD p1 = two_prod(a.h, b.m);
    const DD p2 = two_prod(a.m, b.h);
    const double low = a.h * b.l + a.l * b.h + a.m * b.m + p1.lo + p2.lo;
    TD r = {p0.hi, p0.lo, 0.0};
    r = tadd_d(r, p1.hi);
    r = tadd_d(r, p2.hi);
    return tadd_d(r, low);
}

TD tdiv(TD a, TD b)
{
    const double q0 = a.h / b.h;
    TD r = tadd(a, tneg(tmul(td(q0), b)));
    const double q1 = r.h / b.h;
    r = tadd(r, tneg(tmul(td(q1), b)));
    const double q2 = r.h / b.h;
    return renormalize(q0, q1, q2);
}

// ---------------------------------------------------------------------------
// Exact decisions.

// The sign of the exact sum of n doubles (n <= 8, no underflow in the
// error-free sums): sweeps of two-sums gather the sum into the last element
// until it outweighs all the others together.
int exact_sign(double* v, int n)
{
    for (int sweep = 0; sweep < 200; ++sweep) {
        for (int i = 1; i < n; ++i) {
            const DD s = two_sum(v[i], v[i - 1]);
            v[i] = s.hi;
            v[i - 1] = s.lo;
        }
        double rest = 0.0;
        for (int i = 0; i < n - 1; ++i) rest += std::fabs(v[i]);
        if (rest == 0.0 || std::fabs(v[n - 1]) > 2.0 * rest) break;
    }
    return v[n - 1] > 0 ? 1 : (v[n - 1] < 0 ? -1 : 0);
}

// The double nearest to the exact value h + m + l (ties to even). The value
// must be far from overflow and underflow (it is above 2^-100 in every use).
double round_td(TD v)
{
    double r = v.h + (v.m + v.l);
    for (int step = 0; step < 4; ++step) {
        const double up = next_up(r);
        const double down = next_down(r);
        // value - (r + (up - r)/2) and value - (r - (r - down)/2)
        const bool evenR = (bits_of(r) & 1) == 0;
        double a[5] = {v.l, v.m, v.h, -r, -(up - r) * 0.5};
        const int above = exact_sign(a, 5);
        if (above > 0) {
            r = up;
            continue;
        }
        if (above == 0) return evenR ? r : up;
        double b[5] = {v.l, v.m, v.h, -r, (r - down) * 0.5};
        const int below = exact_sign(b, 5);
        if (below < 0) {
            r = down;
            continue;
        }
        if (below == 0) return evenR ? r : down;
        break;
    }
    return r;
}

// Tells the instrument, if one is set, that a call went on to a slower path.
void report(const char* function, int stage)
{
    if (portable_math_detail::instrument) portable_math_detail::instrument({function, stage, 0.0, {0.0, 0.0, 0.0}});
}

// Rounds the triple-double; with an instrument set, tells it the value and
// how far the double-double result was from it (relative).
double round_accurate(const char* function, TD v, DD fast)
{
    if (portable_math_detail::instrument) {
        const double err = std::fabs(((fast.hi - v.h) + (fast.lo - v.m)) - v.l) / std::fabs(v.h);
        portable_math_detail::instrument({function, 2, err, {v.h, v.m, v.l}});
    }
    return round_td(v);
}

// The rounding of a double-double whose relative error is below 2^-100:
// hi is the double nearest hi + lo; it is also the one nearest the exact
// value unless lo plus the error reaches half the gap to the neighbour on
// lo's side (half as wide below a power of two).
bool rounding_is_certain(DD v)
{
    const std::uint64_t b = bits_of(v.hi);
    const double halfGap = from_bits((b & 0x7ff0000000000000ull) - (std::uint64_t{53} << 52));
    const bool towardZero = (v.lo > 0) != (v.hi > 0);
    const double gap = ((b & 0x000fffffffffffffull) == 0 && towardZero) ? 0.5 * halfGap : halfGap;
    return std::fabs(v.lo) + std::fabs(v.hi) * 0x1.01p-100 < gap;
}

// ---------------------------------------------------------------------------
// Reduction by multiples of pi/2: x = k pi/2 + r, |r| <= pi/4 (plus a few
// ulps), and the quadrant k mod 4.

struct ReducedDD {
    DD r;
    int quadrant;
};
struct ReducedTD {
    TD r;
    int quadrant;
};

constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
constexpr double cwLimit = 64.0;
// The largest k below, the integer nearest 64 x 2/pi (40.7), keeps each
// k Pi exact.
static_assert(cwLimit * twoOverPi < tab::cwMaxK + 0.5, "k beyond the parts' exact range");

// |x| <= 64: x - k P0 is exact (Sterbenz) and so is each k Pi.
ReducedDD reduce_small(double x)
{
    const double k = nearest_integer(x * twoOverPi);
    if (k == 0.0) return {{x, 0.0}, 0};
    const double* p = tab::halfPiParts;
    DD r = two_sum(x - k * p[0], -k * p[1]);
    r = add_d(r, -k * p[2]);
    r = add_d(r, -k * p[3]);
    return {r, static_cast<int>(k) & 3};
}

ReducedTD reduce_small_td(double x)
{
    const double k = nearest_integer(x * twoOverPi);
    if (k == 0.0) return {td(x), 0};
    const double* p = tab::halfPiParts;
    TD r = td(x - k * p[0]);
    for (int i = 1; i < 5; ++i) r = tadd_d(r, -k * p[i]);
    return {r, static_cast<int>(k) & 3};
}

// 64 < |x| < infinity: x = m 2^q with a 53-bit integer m; x * 2/pi mod 4
// from m times eight 32-bit words of 2/pi, skipping the words whose products
// are multiples of 4. The fraction is kept to 192 bits: the remainder is never
// below about 2^-62 of pi/2 for a double, which leaves over 120 bits.
ReducedDD reduce_large(double x)
{
    const double ax = std::fabs(x);
    const std::uint64_t b = bits_of(ax);
    const int q = static_cast<int>(b >> 52) - 1075;
    const std::uint64_t m = (b & 0x000fffffffffffffull) | (std::uint64_t{1} << 52);
    const int first = q > 1 ? (q + 30) / 32 - 1 : 0;

    std::uint32_t a[8];
    for (int j = 0; j < 8; ++j) a[j] = static_cast<std::uint32_t>(tab::twoOverPiWords[first + 7 - j]);
    std::uint32_t p[11] = {};
    const std::uint64_t mlo = m & 0xffffffffu;
    const std::uint64_t mhi = m >> 32;
    std::uint64_t carry = 0;
    for (int j = 0; j < 8; ++j) {
        const std::uint64_t t = a[j] * mlo + carry;
        p[j] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    p[8] = static_cast<std::uint32_t>(carry);
    carry = 0;
    for (int j = 0; j < 8; ++j) {
        const std::uint64_t t = a[j] * mhi + p[j + 1] + carry;
        p[j + 1] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    p[9] = static_cast<std::uint32_t>(carry);

    // The product's value is p * 2^(q - 32 (first + 8)); the binary point
    // sits above bit point.
    const int point = 32 * (first + 8) - q;
    auto bits32 = [&p](int pos) {  // bits pos .. pos+31 of p
        const int w = pos / 32;
        const int off = pos % 32;
        std::uint64_t v = p[w];
        if (w + 1 < 11) v |= static_cast<std::uint64_t>(p[w + 1]) << 32;
        return static_cast<std::uint32_t>(v >> off);
    };
    int quadrant = static_cast<int>(bits32(point) & 3);
    std::uint32_t f[6];
    for (int i = 0; i < 6; ++i) f[i] = bits32(point - 32 * (i + 1));
    double sign = 1.0;
    if (f[0] & 0x80000000u) {  // fraction >= 1/2: to the next multiple
        quadrant += 1;
        sign = -1.0;
        std::uint64_t c = 1;  // 1 - f: complement and add one
        for (int i = 5; i >= 0; --i) {
            const std::uint64_t t = static_cast<std::uint64_t>(~f[i]) + c;
            f[i] = static_cast<std::uint32_t>(t);
            c = t >> 32;
        }
    }
    DD g = {0.0, 0.0};
    for (int i = 5; i >= 0; --i) g = add_d(g, static_cast<double>(f[i]) * pow2(-32 * (i + 1)));
    DD r = mul(g, dd_of3(tab::halfPi));
    r = {sign * r.hi, sign * r.lo};
    if (x < 0) return {neg(r), (-quadrant) & 3};
    return {r, quadrant & 3};
}

// ---------------------------------------------------------------------------
// Sine and cosine of a reduced argument, |r| <= 0.8.

struct SinCosDD {
    DD s, c;
};

// p(s) of a table polynomial, coefficients 0..2 in double-double, the rest
// in double.
template <int N>
DD poly(const double (&c)[N][2], DD s)
{
    double tail = c[N - 1][0];
    for (int k = N - 2; k >= 3; --k) tail = c[k][0] + s.hi * tail;
    DD p = add_small(dd_of(c[2]), mul_d(s, tail));
    p = add_small(dd_of(c[1]), mul(s, p));
    return add_small(dd_of(c[0]), mul(s, p));
}

// r = j/64 + t with |t| <= 1/128; sin(j/64 + t) and cos(j/64 + t) from the
// table and the polynomials of t. Only the ones asked for are combined.
SinCosDD sin_cos_dd(DD r, bool wantSin, bool wantCos)
{
    if (std::fabs(r.hi) < 0x1p-26) {
        // sin r = r - r^3/6 and cos r = 1 - r^2/2 + r^4/24 leave out less
        // than 2^-110.
        const double cube = r.hi * r.hi * r.hi * (1.0 / 6.0);
        DD sq = two_prod(r.hi, r.hi);
        sq.lo += 2.0 * r.hi * r.lo;
        const DD c = fast_two_sum(1.0, -0.5 * sq.hi);
        return {fast_two_sum(r.hi, r.lo - cube), fast_two_sum(c.hi, c.lo + (sq.hi * sq.hi * (1.0 / 24.0) - 0.5 * sq.lo))};
    }
    const double jf = nearest_integer(r.hi * tab::tableStep);
    const DD t = two_sum(r.hi - jf / tab::tableStep, r.lo);
    const DD s = mul(t, t);
    const DD sinT = add_small(t, mul(t, mul(s, poly(tab::sinPoly, s))));
    const DD cosTm1 = mul(s, poly(tab::cosPoly, s));  // cos t - 1
    if (jf == 0.0) return {sinT, add_small({1.0, 0.0}, cosTm1)};
    const int j = static_cast<int>(std::fabs(jf));
    const double* e = tab::sinCos[j];
    DD S = {e[0], e[1]};
    const DD C = {e[2], e[3]};
    if (jf < 0) S = neg(S);
    // sin(a + t) = S + (C sin t + S (cos t - 1));
    // cos(a + t) = C + (C (cos t - 1) - S sin t).
    // In each sum the first term is the larger (|S| >= 1/64 > 2 |sin t|,
    // |C| > 0.69, |S sin t| >= 2 |C (cos t - 1)|, |sin t| > |S t/2|), and at
    // most half of it cancels: the cheap sum loses nothing.
    SinCosDD out = {{0.0, 0.0}, {0.0, 0.0}};
    if (wantSin) out.s = add_small(S, add_small(mul(C, sinT), mul(S, cosTm1)));
    if (wantCos) out.c = add_small(C, add_small(neg(mul(S, sinT)), mul(C, cosTm1)));
    return out;
}

struct SinCosTD {
    TD s, c;
};

// Taylor series in triple-double: the terms of degree above 41 are below
// 2^-190 for |r| <= 0.8.
SinCosTD sin_cos_td(TD r)
{
    const TD s = tmul(r, r);
    TD ps = td_of(tab::inverseFactorial[41]);
    for (int n = 39; n >= 1; n -= 2) ps = tadd(td_of(tab::inverseFactorial[n]), tneg(tmul(s, ps)));
    TD pc = td_of(tab::inverseFactorial[42]);
    for (int n = 40; n >= 0; n -= 2) pc = tadd(td_of(tab::inverseFactorial[n]), tneg(tmul(s, pc)));
    return {tmul(r, ps), pc};
}

// ---------------------------------------------------------------------------
// sin, cos and tan.

enum class Trig { Sin, Cos, Tan };

// The function of x from sin and cos of its remainder r in its quadrant
// (x = r + quadrant x pi/2), in double-double or triple-double.
template <class V>
V quadrant_value(Trig f, int quadrant, V s, V c, V (*negate)(V), V (*divide)(V, V))
{
    switch (f) {
    case Trig::Sin:
        return quadrant == 0 ? s : quadrant == 1 ? c : quadrant == 2 ? negate(s) : negate(c);
    case Trig::Cos:
        return quadrant == 0 ? c : quadrant == 1 ? negate(s) : quadrant == 2 ? negate(c) : s;
    case Trig::Tan:
        break;
    }
    return (quadrant & 1) ? negate(divide(c, s)) : divide(s, c);
}

const char* trig_name(Trig f)
{
    return f == Trig::Sin ? "sin" : f == Trig::Cos ? "cos" : "tan";
}

double trig_accurate(Trig f, double x, DD fast)
{
    const ReducedTD red = reduce_small_td(x);
    const SinCosTD sc = sin_cos_td(red.r);
    return round_accurate(trig_name(f), quadrant_value<TD>(f, red.quadrant, sc.s, sc.c, tneg, tdiv), fast);
}

// The double-double path: what the fast path leaves undecided.
double trig_dd(Trig f, double x, bool forceAccurate)
{
    const double ax = std::fabs(x);
    if (!(ax <= DBL_MAX)) return nan_value;  // NaN or infinite
    // Below these the series' second term is under half an ulp.
    if (f == Trig::Sin && ax < 0x1p-26) return x;
    if (f == Trig::Tan && ax < 0x1p-27) return x;
    if (f == Trig::Cos && ax < 0x1p-27) return 1.0;

    const bool small = ax <= cwLimit;
    const ReducedDD red = small ? reduce_small(x) : reduce_large(x);
    // sin needs sin r in even quadrants, cos r in odd ones; cos the reverse.
    const bool odd = (red.quadrant & 1) != 0;
    const bool wantSin = f == Trig::Tan || (f == Trig::Sin) != odd;
    const SinCosDD sc = sin_cos_dd(red.r, wantSin, f == Trig::Tan || !wantSin);
    const DD v = quadrant_value<DD>(f, red.quadrant, sc.s, sc.c, neg, div);
    if (!small || (!forceAccurate && rounding_is_certain(v))) return v.hi;
    return trig_accurate(f, x, v);
}

// ---------------------------------------------------------------------------
// The fast path of sin, cos and tan, for 2^-27 <= |x| <= 64.
//
// x = k pi/2 + r with k = the integer nearest x 2/pi: x - k P0 and k P1 are
// exact (see reduce_small) and their two-sum too; adding -k P2 rounds once.
// The parts P0 + P1 + P2 leave 2^-144.6 of pi/2, times |k| <= 41: 2^-139.2;
// the rounding costs 2^-53 (|lo| + |k P2|) <= 2^-106 |r| + 2^-143.6. Since
// |r| >= 2^-60.49 (the tables' bound over every double with k != 0), r
// carries a relative error below 2^-78.5. Then r = j/64 + t with t as an
// exact two-sum tt + tl (|tl| <= 2^-53 |tt|, |tt| <= 1/128 + 2^-40), and
//   sin r = S + C tt + (C tl + S_lo + C_lo tt + C sm + S cm1),
//   cos r = C - S tt + (-S tl + C_lo - S_lo tt - S sm + C cm1),
// S, C = sin, cos(j/64) as double-doubles (2^-106), C tt and S tt exact
// products, sm = sin tt - tt and cm1 = cos tt - 1 by their Taylor series in
// double (leaving out 2^-81.5 and 2^-71.3). Errors of sin r, absolute, for
// j >= 1 (cos r alike with S and C exchanged):
//   - S cm1 (|cm1| <= 2^-15) evaluated and multiplied with at most 4.1 u
//     relative: 2^-66 S; tl left out of cm1: S |tt tl| <= 2^-67 S; C sm
//     (|sm| <= 2^-23.6) with 4 u: 2^-74.6;
//   - the roundings of the sum of the small terms (below 2^-23.5): 5 x
//     2^-76.6; adding S cm1 and then the leading two-sum's low part (the sum
//     below 2^-15 S + 2^-23.5): 2 x (2^-68 S + 2^-76.6);
//   - the truncated series: 2^-71.3 S + 2^-81.5; the reduction: 2^-78.5 |r|
//     <= 2^-78.8; the table: 2^-106.
// In all below 2^-65 S + 2^-73.4, against sin r >= S/2 and >= 2^-7 (j = 1,
// t = -1/128 is the worst): 2^-63.8 relative; for cos r (>= 0.7, C <= 1):
// 2^-64.4. For j = 0, sin r = tt + (tl + sm) and cos r = 1 + cm1 are better
// than that. tan divides the two double-doubles (2^-100 more): 2^-62.5. The
// rounding tests below allow 2^-63 and 2^-62, plus the rounding of lo +- the
// bound (2^-106 of hi, as lo is below half an ulp of hi there).
constexpr double sinCosFastBound = 0x1p-63;
constexpr double tanFastBound = 0x1p-62;

// The double nearest to hi + lo when every value within bound |hi| of it has
// that same nearest double: rounding is monotonic, so the two ends of the
// interval decide. Each end rounds lo +- the bound first, which costs u |lo|
// more: 2^-106 of hi where lo is at most half an ulp of hi, 2^-68 where it is
// below 2^-15 of it (the angles, whose errors stay below 2^-64 against their
// bound of 2^-63).
bool decided(DD v, double bound, double& out)
{
    const double e = v.hi * bound;  // with hi's sign, which only exchanges the two ends
    const double below = v.hi + (v.lo - e);
    out = v.hi + (v.lo + e);
    return below == out;
}

// x = quadrant pi/2 + j/64 + t: the table's S, C = sin, cos(j/64), t and
// the series of sin t - t and cos t - 1.
struct FastReduced {
    DD S, C, t;
    double sm, cm1;
    int quadrant;
    int row;  // of j in sinCosLanes
};

// The fast paths are inlined into their callers, so that their parts stay
// in registers.
#define FAST_INLINE inline __attribute__((always_inline))

FAST_INLINE FastReduced fast_reduce(double x)
{
    const double k = nearest_integer(x * twoOverPi);
    const double* p = tab::halfPiParts;
    DD r = two_sum(x - k * p[0], -k * p[1]);
    r.lo -= k * p[2];
    const double jf = nearest_integer(r.hi * tab::tableStep);
    const DD t = two_sum(r.hi - jf * (1.0 / tab::tableStep), r.lo);
    const double* e = tab::sinCos[static_cast<int>(std::fabs(jf))];
    const double sign = jf < 0 ? -1.0 : 1.0;
    const DD S = {sign * e[0], sign * e[1]};
    const DD C = {e[2], e[3]};

    const double z = t.hi * t.hi;
    const double* cp = tab::fastCosPoly;
    const double* sp = tab::fastSinPoly;
    const double cm1 = z * (cp[0] + z * (cp[1] + z * cp[2]));
    const double sm = t.hi * z * (sp[0] + z * (sp[1] + z * sp[2]));
    return {S, C, t, sm, cm1, static_cast<int>(k) & 3, static_cast<int>(jf) + (tab::tableEntries - 1)};
}

// sin r and cos r, each hi + lo with |lo| at most half an ulp of hi.
FAST_INLINE DD fast_sin_r(const FastReduced& v)
{
    const DD ct = two_prod(v.C.hi, v.t.hi);
    DD s = fast_two_sum(v.S.hi, ct.hi);  // |S| >= 1/64 > |C t|, or S = 0
    s.lo += ((ct.lo + v.S.lo + v.C.hi * v.t.lo + v.C.lo * v.t.hi + v.C.hi * v.sm) + v.S.hi * v.cm1);
    return fast_two_sum(s.hi, s.lo);
}

FAST_INLINE DD fast_cos_r(const FastReduced& v)
{
    const DD st = two_prod(v.S.hi, v.t.hi);
    DD c = fast_two_sum(v.C.hi, -st.hi);  // C > 0.69 > |S t|
    c.lo += ((v.C.lo - st.lo - v.S.hi * v.t.lo - v.S.lo * v.t.hi - v.S.hi * v.sm) + v.C.hi * v.cm1);
    return fast_two_sum(c.hi, c.lo);
}

// The fast path's value of f(x) from sin r and cos r: sin x is sin r, cos r,
// -sin r or -cos r by the quadrant, cos x the same one quadrant on; tan x is
// sin r / cos r or -cos r / sin r.
FAST_INLINE DD fast_trig_of(Trig f, int q, DD s, DD c)
{
    if (f == Trig::Tan) return (q & 1) ? neg(div(c, s)) : div(s, c);
    const int shifted = f == Trig::Cos ? (q + 1) & 3 : q;  // cos x = sin(x + pi/2)
    const DD r = (shifted & 1) ? c : s;
    return (shifted & 2) ? neg(r) : r;
}

// The same, computing only what f needs.
FAST_INLINE DD fast_trig_value(Trig f, const FastReduced& v)
{
    const int q = v.quadrant;
    if (f == Trig::Tan) return fast_trig_of(f, q, fast_sin_r(v), fast_cos_r(v));
    const int shifted = f == Trig::Cos ? (q + 1) & 3 : q;
    const DD r = (shifted & 1) ? fast_cos_r(v) : fast_sin_r(v);
    return (shifted & 2) ? neg(r) : r;
}

double fast_trig_bound(Trig f)
{
    return f == Trig::Tan ? tanFastBound : sinCosFastBound;
}

bool fast_trig_domain(double ax)
{
    return ax >= 0x1p-27 && ax <= cwLimit;
}

// Outside the fast path's domain the double-double path takes NaN, the
// infinities and the shortcuts; inside, the shortcuts' results are the
// correctly rounded ones, which the fast path finds as well.
FAST_INLINE double trig(Trig f, double x)
{
    if (fast_trig_domain(std::fabs(x))) {
        double out;
        if (decided(fast_trig_value(f, fast_reduce(x)), fast_trig_bound(f), out)) return out;
        report(trig_name(f), 1);
    }
    return trig_dd(f, x, false);
}

// The double-double path for one of them when its fast value was too near a
// midpoint; out of line, so that the fast paths keep their registers.
__attribute__((noinline)) double trig_after_fast(Trig f, double x)
{
    report(trig_name(f), 1);
    return trig_dd(f, x, false);
}

// sin r and cos r side by side, two lanes of one vector: the lanes run the
// same operations as fast_sin_r and fast_cos_r, with (S, C) in the first and
// (C, -S) in the second (cos r = C + (-S) t + ...), and every value in them is
// the one those compute (a sum with a negated term is the difference; the
// split and the products of a negated double are the negated ones). Plain
// IEEE operations on each lane, as SSE2 does them on both at once.
typedef double Lanes __attribute__((vector_size(16)));
typedef long long LaneBits __attribute__((vector_size(16)));

struct LanesDD {
    Lanes hi, lo;
};

FAST_INLINE Lanes lanes(double a, double b)
{
    const Lanes v = {a, b};
    return v;
}

FAST_INLINE Lanes load_lanes(const double* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Normalized, each lo is at most half an ulp of its hi, as the division for
// tan needs; otherwise lo is left below 2^-14 of hi (the polynomial terms),
// enough for the rounding test (2^-67 of hi against the 2^-63.8 and 2^-64.4
// of sin r and cos r, within their bound of 2^-63).
template <bool normalized>
FAST_INLINE LanesDD fast_sin_cos_r(const FastReduced& v)
{
    // the table's row holds the lanes as they are needed, B split already
    const double* row = tab::sinCosLanes[v.row];
    const Lanes A = load_lanes(row);
    const Lanes Alo = load_lanes(row + 2);
    const Lanes B = load_lanes(row + 4);
    const Lanes Blo = load_lanes(row + 6);
    const Lanes bh = load_lanes(row + 8);
    const Lanes bl = load_lanes(row + 10);
    const DD ts = split(v.t.hi);
    const Lanes th = lanes(ts.hi, ts.hi);
    const Lanes tl = lanes(ts.lo, ts.lo);
    // B t as p + e, Dekker's product lane by lane
    const Lanes p = B * v.t.hi;
    const Lanes e = (((bh * th - p) + bh * tl) + bl * th) + bl * tl;
    const Lanes sum = A + p;  // |A| > |B t|, as in the scalar sums
    Lanes lo = p - (sum - A);
    lo += ((((e + Alo) + B * v.t.lo) + Blo * v.t.hi) + B * v.sm) + A * v.cm1;
    if (!normalized) return {sum, lo};
    const Lanes hi = sum + lo;
    return {hi, lo - (hi - sum)};
}

// The signs of (sin x, cos x) once the lanes hold (sin r, cos r) for even
// quadrants and (cos r, sin r) for odd ones.
constexpr double quadrantSigns[4][2] = {{1.0, 1.0}, {1.0, -1.0}, {-1.0, -1.0}, {-1.0, 1.0}};

// sin x and cos x from the lanes of sin r and cos r: the values fast_trig_of
// gives for each (exact lane moves and sign changes).
FAST_INLINE LanesDD place_sin_cos(LanesDD r, int q)
{
    if (q & 1) {
        r.hi = lanes(r.hi[1], r.hi[0]);
        r.lo = lanes(r.lo[1], r.lo[0]);
    }
    const Lanes sign = lanes(quadrantSigns[q][0], quadrantSigns[q][1]);
    return {r.hi * sign, r.lo * sign};
}

// decided() on both lanes: a lane's bit is set when its rounding is certain.
// The bound is taken with hi's sign, which only exchanges the interval's ends.
FAST_INLINE int decided_lanes(LanesDD v, double bound, Lanes& out)
{
    const Lanes e = v.hi * bound;
    const Lanes below = v.hi + (v.lo - e);
    out = v.hi + (v.lo + e);
    const LaneBits same = below == out;
    return static_cast<int>(same[0] & 1) | static_cast<int>(same[1] & 2);
}

SinCosTan sin_cos_tan(double x)
{
    if (std::fabs(x) < 0x1p-27) return {x, 1.0, x};  // the three shortcuts, the axis direction 0 among them
    if (!fast_trig_domain(std::fabs(x))) return {trig(Trig::Sin, x), trig(Trig::Cos, x), trig(Trig::Tan, x)};
    const FastReduced v = fast_reduce(x);
    const LanesDD r = fast_sin_cos_r<true>(v);
    Lanes sc;
    const int certain = decided_lanes(place_sin_cos(r, v.quadrant), sinCosFastBound, sc);
    SinCosTan out = {sc[0], sc[1], 0.0};
    if (!(certain & 1)) out.sin = trig_after_fast(Trig::Sin, x);
    if (!(certain & 2)) out.cos = trig_after_fast(Trig::Cos, x);
    const DD s = {r.hi[0], r.lo[0]};
    const DD c = {r.hi[1], r.lo[1]};
    if (!decided(fast_trig_of(Trig::Tan, v.quadrant, s, c), tanFastBound, out.tan))
        out.tan = trig_after_fast(Trig::Tan, x);
    return out;
}

// The same for the sine and cosine alone, the point at an angle on a circle.
SinCos sin_cos(double x)
{
    if (std::fabs(x) < 0x1p-27) return {x, 1.0};  // the shortcuts, the axis direction 0 among them
    if (!fast_trig_domain(std::fabs(x))) return {trig(Trig::Sin, x), trig(Trig::Cos, x)};
    const FastReduced v = fast_reduce(x);
    Lanes sc;
    const int certain = decided_lanes(place_sin_cos(fast_sin_cos_r<false>(v), v.quadrant), sinCosFastBound, sc);
    if (certain == 3) return {sc[0], sc[1]};
    SinCos out = {sc[0], sc[1]};
    if (!(certain & 1)) out.sin = trig_after_fast(Trig::Sin, x);
    if (!(certain & 2)) out.cos = trig_after_fast(Trig::Cos, x);
    return out;
}

// ---------------------------------------------------------------------------
// The angle of a vector: atan(Y/X) for 0 <= Y <= X, from the table entry
// nearest an estimate and the polynomial of the tangent of what is left.

DD atan_kernel(DD X, DD Y)
{
    const double t = Y.hi / X.hi;
    double est = tab::atanEstimate[10];
    for (int k = 9; k >= 0; --k) est = tab::atanEstimate[k] + t * est;
    int i = static_cast<int>(est * tab::tableStep + 0.5);
    if (i > tab::tableEntries - 1) i = tab::tableEntries - 1;
    if (i < 0) i = 0;

    DD d;
    if (i == 0) {
        d = div(Y, X);
    } else {
        // tan(angle - table angle) = (Y c - X s) / (X c + Y s) for the
        // table's pair of doubles (s, c), whatever their length.
        const double S = tab::atanTable[i][0];
        const double C = tab::atanTable[i][1];
        const DD a1 = two_prod(Y.hi, C);
        const DD a2 = two_prod(X.hi, S);
        DD num = add(two_sum(a1.hi, -a2.hi), two_sum(a1.lo, -a2.lo));
        num = add_d(num, Y.lo * C - X.lo * S);
        const DD c1 = two_prod(X.hi, C);
        const DD c2 = two_prod(Y.hi, S);
        DD den = add_small(c1, c2);
        den = add_d(den, X.lo * C + Y.lo * S);
        d = div(num, den);
    }
    const DD s = mul(d, d);
    const DD atanD = add_small(d, mul(d, mul(s, poly(tab::atanPoly, s))));
    if (i == 0) return atanD;
    // the table angle is at least 1/64, |atan d| below 1/127
    return add_small({tab::atanTable[i][2], tab::atanTable[i][3]}, atanD);
}

// The full angle from the octant's angle alpha: swapped means |y| > |x|
// (alpha measured from the y axis), negX means x < 0.
DD place_angle(DD alpha, bool swapped, bool negX)
{
    const DD halfPi = dd_of3(tab::halfPi);
    const DD pi = dd_of3(tab::pi);
    // alpha <= pi/4 + 2^-50: at most half of pi/2 cancels, a quarter of pi
    if (swapped) return negX ? add_small(halfPi, alpha) : add_small(halfPi, neg(alpha));
    return negX ? add_small(pi, neg(alpha)) : alpha;
}

TD place_angle_td(TD alpha, bool swapped, bool negX)
{
    const TD halfPi = td_of(tab::halfPi);
    const TD pi = td_of(tab::pi);
    if (swapped) return negX ? tadd(halfPi, alpha) : tadd(halfPi, tneg(alpha));
    return negX ? tadd(pi, tneg(alpha)) : alpha;
}

// One Newton step in triple-double from the double-double angle: with
// (s, c) = (sin a, cos a), tan(angle - a) = (Y c - X s) / (X c + Y s), so the
// angle is a + atan of that, and that is below 2^-99 a.
TD atan_refine(TD X, TD Y, DD a)
{
    const SinCosTD sc = sin_cos_td(td(a));
    const TD num = tadd(tmul(Y, sc.c), tneg(tmul(X, sc.s)));
    const double den = X.h * sc.c.h + Y.h * sc.s.h;
    return tadd_d(td(a), num.h / den);
}

// ---------------------------------------------------------------------------
// The fast path of atan2 and acos: the angle of a vector (X, Y), 0 < Y <= X,
// each coordinate a double-double whose low part is below 2^-52 of it and
// whose relative error is below 2^-100, the larger in [2^-500, 2^500] and
// the smaller at least 2^-60 of it.
//
// With c = i/64, i the integer part of 64 Y/X + 0.4 (so that Y/X lies within
// [c - 0.4/64, c + 0.6/64], plus an ulp):
//   atan(Y/X) = atan c + atan d,  d = (Y - c X) / (X + c Y),  |d| <= 0.6/64.
// c has at most 6 significant bits: with the coordinates' high parts split
// into 47 and 6 bits, every product by c is exact, and for i >= 1
// Y - c X_47 is exact too (Sterbenz: Y / (c X) lies in [0.6, 1.6]); for
// i = 0 it is Y itself. So the numerator is an exact two-sum up to the low
// parts' products (2^-105 of X), the denominator X + c Y an exact fast
// two-sum up to the same, and d a double-double quotient with one exact
// product, relative error below 2^-100. An underflow in these can only come
// from a numerator below 2^-960, whose absolute error 2^-1074 is 2^-574 of d.
// atan d = d + d^3 p(d^2) with p the Taylor series to d^9 (leaving out
// 2^-77.6, below 2^-70.9 of |d|). Errors of the angle, relative to |d|:
//   - d^3 p (below 2^-15.1 |d|) in double, 5 u: 2^-65.8; the low part of d
//     left out of it: d^2 |d_lo| <= 2^-64.9 (|d_lo| <= 3.01 u |d|, the
//     rounded quotient of high parts each within u of its double-double);
//     the rounded 1/3: 2^-68.1;
//   - the two roundings adding the low parts: 2 x 2^-68.1 (and 2^-104 of the
//     angle); the table's atan c: 2^-106 of it; the series: 2^-70.9.
// Together below 2^-64 |d|, and |d| is at most the angle (|d| <= 0.67
// atan(Y/X) for i >= 1, atan d >= d (1 - d^2/3) for i = 0): 2^-64 of the
// angle. Placing it as pi/2 -+ angle or pi - angle (the table's angle placed
// so, to 2^-106 of it, below; at least pi/4 there, against the octant's
// angle of at most pi/4) adds 2^-104. Combined with
// the coordinates' 2^-100 (which moves the angle by at most half of it): the
// rounding test allows 2^-63.
constexpr double atanFastBound = 0x1p-63;

// a times b as ph + pl exactly (Dekker's product, both split in the two
// lanes of one vector).
FAST_INLINE DD product_in_lanes(double a, double b)
{
    const double p = a * b;
    const Lanes w = lanes(a, b);
    const Lanes k = 134217729.0 * w;
    const Lanes wh = k - (k - w);
    const Lanes wl = w - wh;
    return {p, ((wh[0] * wh[1] - p) + wh[0] * wl[1] + wl[0] * wh[1]) + wl[0] * wl[1]};
}

// atan(Y/X) = atan c + atan d from d = dh + dl, placed by the octant: the
// table holds T = atan c, pi/2 - atan c, pi - atan c and pi/2 + atan c as
// double-doubles (2^-106 of T), and atan d is added to T or taken from it at
// once, in one exact fast two-sum (|T| >= 1/64 > |d|, or T = 0) and one
// rounded sum of the low parts (2^-105 of the result, |T| >= pi/4 in the
// three placed octants), within the 2^-104 the placing is allowed above.
FAST_INLINE DD atan_placed(double dh, double dl, int i, bool swapped, bool negX)
{
    const double s = dh * dh;
    const double* a = tab::fastAtanPoly;
    const double cube = dh * s * (a[0] + s * (a[1] + s * (a[2] + s * a[3])));
    const double* t = tab::placedAtan[(swapped ? 65 : 0) + (negX ? 130 : 0) + i];
    const double turn = swapped != negX ? -1.0 : 1.0;
    DD v = fast_two_sum(t[0], turn * dh);
    v.lo += t[1] + turn * (dl + cube);  // below 2^-15 of hi (cube is), enough for the rounding test
    return v;
}

// The angle of (X, Y) placed by its octant: swapped means that the vector was
// (Y, X) (the angle counted from the y axis), negX that its x was negative;
// hi + lo with |lo| below 2^-15 of hi. X and Y's high parts split in
// the lanes of one vector (each as hi + lo with hi of at most 47 significant
// bits and lo of at most 6, by 2^6 + 1), and their parts times c.
FAST_INLINE DD fast_angle(DD X, DD Y, bool swapped, bool negX)
{
    const double q = Y.hi / X.hi;
    const int i = static_cast<int>(q * 64.0 + 0.4);
    const double c = i * (1.0 / 64.0);
    const Lanes xy = lanes(X.hi, Y.hi);
    const Lanes c6 = 65.0 * xy;
    const Lanes h = c6 - (c6 - xy);
    const Lanes ch = c * h;
    const Lanes cl = c * (xy - h);
    const DD num = two_sum(Y.hi - ch[0], (Y.lo - c * X.lo) - cl[0]);
    DD den = fast_two_sum(X.hi, ch[1]);  // X >= c Y
    den.lo += cl[1] + (X.lo + c * Y.lo);
    // d = num / den: the quotient of the high parts and the exact remainder
    const double dh = num.hi / den.hi;
    const DD p = product_in_lanes(dh, den.hi);
    const double dl = ((((num.hi - p.hi) - p.lo) + num.lo) - dh * den.lo) / den.hi;
    return atan_placed(dh, dl, i, swapped, negX);
}

// The same for plain doubles 0 < Y <= X, the vector atan2 is given, where the
// numerator is left as the two exact terms A = Y - c X_47 and B = c X_6
// instead of their two-sum: dh is the quotient of A - B rounded (3.01 u of d,
// as above), and the remainder (A - dh Dh) - B - dh Dl is exact but for its
// roundings. A - dh Dh is exact by Sterbenz unless |B| > |A|/4, and then the
// remainder's four roundings cost at most 40 u |B| <= 40 u 2^-47 c X, which
// moves d by 2^-94.7 c, 2^-94.3 of the angle (atan c >= 0.78 c): nothing
// against the bound. The low parts zero, the denominator is the one above.
FAST_INLINE DD fast_angle(double X, double Y, bool swapped, bool negX)
{
    const double q = Y / X;
    const int i = static_cast<int>(q * 64.0 + 0.4);
    const double c = i * (1.0 / 64.0);
    const Lanes xy = lanes(X, Y);
    const Lanes c6 = 65.0 * xy;
    const Lanes h = c6 - (c6 - xy);
    const Lanes ch = c * h;
    const Lanes cl = c * (xy - h);
    const double A = Y - ch[0];
    const double B = cl[0];
    DD den = fast_two_sum(X, ch[1]);
    den.lo += cl[1];
    const double dh = (A - B) / den.hi;
    const DD p = product_in_lanes(dh, den.hi);
    const double dl = ((((A - p.hi) - p.lo) - B) - dh * den.lo) / den.hi;
    return atan_placed(dh, dl, i, swapped, negX);
}

bool fast_atan_domain(double big, double small)
{
    return big >= 0x1p-500 && big <= 0x1p500 && small >= big * 0x1p-60;
}

// acos x as the angle of (x, sqrt(1 - x^2)): x^2 is an exact product and
// 1 - x^2 an exact two-sum (to below 2^-104 of it when its low part rounds),
// renormalized so that the rounded square root of its high part is within
// an ulp; one Newton step leaves 2^-103. For 2^-60 <= |x| < 1.
FAST_INLINE DD fast_acos_value(double x)
{
    const double ax = std::fabs(x);
    const DD sq = {ax * ax, square_low(ax, ax * ax)};  // both exact: the values two_prod gives
    DD w = fast_two_sum(1.0, -sq.hi);
    w = fast_two_sum(w.hi, w.lo - sq.lo);  // |x^2 - sq.hi| <= 2^-54 is below a quarter of 1 - x^2
    const double root = __builtin_sqrt(w.hi);
    const DD rr = {root * root, square_low(root, root * root)};
    const DD Y = fast_two_sum(root, (((w.hi - rr.hi) - rr.lo) + w.lo) / (2.0 * root));
    const DD X = {ax, 0.0};
    const bool swapped = Y.hi > ax;
    return swapped ? fast_angle(Y, X, true, x < 0) : fast_angle(X, Y, false, x < 0);
}

double atan2_dd(double y, double x, bool forceAccurate)
{
    if (is_nan(x) || is_nan(y)) return x + y;
    const bool negY = std::signbit(y);
    const bool negX = std::signbit(x);
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    auto sign = [negY](double v) { return negY ? -v : v; };
    if (ay == 0.0) return negX ? sign(tab::pi[0]) : y;
    if (ax == 0.0) return sign(tab::halfPi[0]);
    if (ax == ay) return sign(negX ? tab::threeQuarterPi : 0.5 * tab::halfPi[0]);  // diagonals, infinite too
    if (is_inf(ay)) {
        return sign(tab::halfPi[0]);
    } else if (is_inf(ax)) {
        return negX ? sign(tab::pi[0]) : sign(0.0);
    }

    const bool swapped = ay > ax;
    double big = swapped ? ay : ax;
    double small = swapped ? ax : ay;
    if (small < big * 0x1p-60) {
        // atan(t) = t (1 - t^2/3 ...): t's correction is below 2^-120 of t,
        // and a quotient of doubles is never that close to a midpoint.
        const double t = small / big;
        if (!swapped && !negX) return sign(t);
        const DD v = place_angle({t, 0.0}, swapped, negX);
        if (!forceAccurate && rounding_is_certain(v)) return sign(v.hi);
        // Next to pi/2 or pi the quotient counts only to about 2^-170:
        // scaled (its last bits may go) so that the products cannot overflow.
        const double scale = pow2(-exponent_of(big));
        const TD q = tdiv(td(small * scale), td(big * scale));
        return sign(round_accurate("atan2", place_angle_td(q, swapped, negX), v));
    }
    // Scale so that big is in [1, 2): exact, as small >= big 2^-60.
    if (big < 0x1p-1000) {
        big *= 0x1p200;
        small *= 0x1p200;
    }
    const double scale = pow2(-exponent_of(big));
    const DD X = {big * scale, 0.0};
    const DD Y = {small * scale, 0.0};
    const DD alpha = atan_kernel(X, Y);
    const DD v = place_angle(alpha, swapped, negX);
    if (!forceAccurate && rounding_is_certain(v)) return sign(v.hi);
    const TD a = atan_refine(td(X), td(Y), alpha);
    return sign(round_accurate("atan2", place_angle_td(a, swapped, negX), v));
}

// acos x is the angle of the vector (x, sqrt((1 - x)(1 + x))); 1 - x and
// 1 + x are exact double-doubles, so the second coordinate has the relative
// error of one product and one square root even next to x = +-1.
// Outside the fast path's domain the double-double path takes NaN, zeros,
// infinities and the tiny quotients; the diagonals, which it answers at
// once, skip the fast path too.
double atan2_impl(double y, double x, bool forceAccurate)
{
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const bool swapped = ay > ax;
    const double big = ax < ay ? ay : ax;
    const double small = ax < ay ? ax : ay;
    if (!forceAccurate && ax != ay && fast_atan_domain(big, small)) {
        double out;
        if (decided(fast_angle(big, small, swapped, std::signbit(x)), atanFastBound, out))
            return std::copysign(out, y);  // out > 0
        report("atan2", 1);
    }
    return atan2_dd(y, x, forceAccurate);
}

double acos_dd(double x, bool forceAccurate)
{
    if (is_nan(x)) return x;
    const double ax = std::fabs(x);
    if (ax > 1.0) return nan_value;
    if (x == 1.0) return 0.0;
    if (x == -1.0) return tab::pi[0];
    const DD oneMinus = two_sum(1.0, -x);
    const DD onePlus = two_sum(1.0, x);
    const DD Y = sqrt_dd(mul(oneMinus, onePlus));
    const DD X = {ax, 0.0};
    const bool swapped = Y.hi > ax;
    const bool negX = x < 0;
    const DD alpha = swapped ? atan_kernel(Y, X) : atan_kernel(X, Y);
    const DD v = place_angle(alpha, swapped, negX);
    if (!forceAccurate && rounding_is_certain(v)) return v.hi;

    // The second coordinate in triple-double: one Newton step for the root.
    const TD w = tmul(td(oneMinus), td(onePlus));
    const TD y0sq = tmul(td(Y), td(Y));
    const TD rest = tadd(w, tneg(y0sq));
    const TD Yt = renormalize(Y.hi, Y.lo, rest.h / (2.0 * Y.hi));
    const TD a = swapped ? atan_refine(Yt, td(X), alpha) : atan_refine(td(X), Yt, alpha);
    return round_accurate("acos", place_angle_td(a, swapped, negX), v);
}

// Outside the fast path's domain the double-double path takes NaN, +-1, the
// arguments beyond and those below 2^-60.
double acos_impl(double x, bool forceAccurate)
{
    const double ax = std::fabs(x);
    if (!forceAccurate && ax >= 0x1p-60 && ax < 1.0) {
        double out;
        if (decided(fast_acos_value(x), atanFastBound, out)) return out;
        report("acos", 1);
    }
    return acos_dd(x, forceAccurate);
}

// ---------------------------------------------------------------------------
// hypot. The inputs are scaled by a power of two so that the larger lies in
// [1, 2) (or, when the result may be subnormal, so that both are integers:
// units of 2^-1074), the root is taken in double-double, and a result too
// near a midpoint is settled by comparing X^2 + Y^2 with the midpoint's
// square exactly.

// Gaps to the neighbours of r on the grid the result is rounded to.
double gap_up(double r, bool units)
{
    if (units && r < 0x1p52) return 1.0;
    return next_up(r) - r;
}
double gap_down(double r, bool units)
{
    if (units && r <= 0x1p52) return 1.0;
    return r - next_down(r);
}

// The sign of X^2 + Y^2 - (r + g)^2 for a power of two g (or g = +-1/2).
int compare_square(double X, double Y, double r, double g)
{
    const DD x2 = two_prod(X, X);
    const DD y2 = two_prod(Y, Y);
    const DD r2 = two_prod(r, r);
    double v[8] = {-g * g, -2.0 * r * g, -r2.lo, x2.lo, y2.lo, -r2.hi, x2.hi, y2.hi};
    return exact_sign(v, 8);
}

double hypot_round_exact(double X, double Y, double r, bool units)
{
    report("hypot", 2);
    for (int step = 0; step < 4; ++step) {
        const double up = gap_up(r, units);
        const double down = gap_down(r, units);
        const bool evenR = units && r < 0x1p52 ? nearest_integer(0.5 * r) == 0.5 * r : (bits_of(r) & 1) == 0;
        const int above = compare_square(X, Y, r, 0.5 * up);
        if (above > 0) {
            r += up;
            continue;
        }
        if (above == 0) return evenR ? r : r + up;
        const int below = compare_square(X, Y, r, -0.5 * down);
        if (below < 0) {
            r -= down;
            continue;
        }
        if (below == 0) return evenR ? r : r - down;
        break;
    }
    return r;
}

double hypot_scaled(double ax, double ay, bool forceAccurate);
double hypot_dd(double x, double y, bool forceAccurate);

// The fast path of hypot, for s = x*x + y*y (rounded) in [2^-600, 2^600]:
// r = sqrt(s) rounded, corrected by the residual D = x^2 + y^2 - r^2, whose
// parts are exact:
//   D = (s - r*r) + ((x*x + y*y) - s) + (x^2 - x*x) + (y^2 - y*y) - (r^2 - r*r)
// with each product p = a*a rounded and a^2 - p by Dekker's method, the sum's
// error from max(x*x, y*y) and min(...) by a fast two-sum, and s - r*r exact
// (Sterbenz: r*r lies within s (1 +- 2^-51)). The larger square is at least
// 2^-601 there, so its low parts are normal; the smaller one's may underflow,
// 2^-1070 of absolute error at most, nothing against 2^-600. Bounds, u = 2^-53:
//   - |s - r*r| <= 3.01 u s, the sum's error <= u s, the three squares' low
//     parts <= 1.01 u s together and u s; the four roundings of their sum,
//     each within u of a partial sum below 6.02 u s: 2^-101 s;
//   - c = D / 2r rounded: |c| <= 3.02 u r, its rounding 2^-104.3 r, the
//     sum's error above 2^-102 r (s <= r^2 (1 + 2.01 u));
//   - sqrt(r^2 + D) = r + D/2r - D^2/8r^3 + ...: what the one step leaves
//     out is below 4.6 u^2 r = 2^-103.8 r.
// So r + c is within 2^-101.3 r of the root. The rounding test takes c as
// the low part, up to 3.02 u r where its own sums assume half an ulp: their
// roundings cost 2^-104.3 r instead of 2^-106, and with them the value is
// still within the 2^-100 of r that the test allows.
constexpr double hypotFastBound = 0x1p-100;

// The squares of x and y are taken in the two lanes of one vector, and so
// are their low parts, square_low's operations lane by lane.
FAST_INLINE DD fast_hypot_value(Lanes v, Lanes p, double s)
{
    const double big = p[0] > p[1] ? p[0] : p[1];
    const double small = p[0] < p[1] ? p[0] : p[1];
    const double sumLow = small - (s - big);
    const Lanes c = 134217729.0 * v;
    const Lanes h = c - (c - v);
    const Lanes l = v - h;
    const Lanes low = ((h * h - p) + (h + h) * l) + l * l;
    const double r = __builtin_sqrt(s);
    const double pr = r * r;
    const double d = (((s - pr) + sumLow) + (low[0] + low[1])) - square_low(r, pr);
    return {r, d / (r + r)};
}

// Signs do not matter to the squares, nor does the order of x and y. NaN,
// infinities, zeros and the far ends of the range fail the domain's test.
FAST_INLINE double hypot_impl(double x, double y, bool forceAccurate)
{
    const Lanes v = lanes(x, y);
    const Lanes p = v * v;
    const double s = p[0] + p[1];
    if (!forceAccurate && s >= 0x1p-600 && s <= 0x1p600) {
        double out;
        if (decided(fast_hypot_value(v, p, s), hypotFastBound, out)) return out;
        report("hypot", 1);
    }
    return hypot_dd(x, y, forceAccurate);
}

// What the fast path leaves, and everything when the accurate path is forced.
__attribute__((noinline)) double hypot_dd(double x, double y, bool forceAccurate)
{
    double ax = std::fabs(x);
    double ay = std::fabs(y);
    if (is_inf(ax) || is_inf(ay)) return std::numeric_limits<double>::infinity();
    if (is_nan(ax) || is_nan(ay)) return x + y;
    if (ax < ay) {
        const double t = ax;
        ax = ay;
        ay = t;
    }
    if (ay == 0.0) return ax;
    // sqrt(1 + t^2) - 1 < 2^-121 for t < 2^-60: the result is ax.
    if (ay < ax * 0x1p-60) return ax;
    // Between these bounds every product, square root and low part below
    // stays a normal double, so the root of the unscaled squares is exactly
    // the scaled one's multiple by the power of two: when its rounding is
    // certain it is the result as it stands, with no scaling either way.
    if (!forceAccurate && ax >= 0x1p-300 && ax <= 0x1p300) {
        const DD root = sqrt_dd(add_small(two_prod(ax, ax), two_prod(ay, ay)));
        if (rounding_is_certain(root)) return root.hi;
    }
    return hypot_scaled(ax, ay, forceAccurate);
}

// ax >= ay > ax 2^-60, both finite: the root of the scaled squares, and the
// exact comparison where its rounding is in doubt. Out of line, so that the
// path above pays for none of its frame.
__attribute__((noinline)) double hypot_scaled(double ax, double ay, bool forceAccurate)
{
    const bool units = ax < 0x1p-1021;
    double X;
    double Y;
    int e = 0;
    if (units) {
        X = ax * 0x1p537 * 0x1p537;
        Y = ay * 0x1p537 * 0x1p537;
    } else {
        e = exponent_of(ax);
        const double scale = pow2(-e);
        X = ax * scale;
        Y = ay * scale;
    }
    const DD w = add_small(two_prod(X, X), two_prod(Y, Y));
    const DD root = sqrt_dd(w);

    double r = root.hi;
    double rest = root.lo;
    if (units && r < 0x1p52) {
        // root.hi may be an odd multiple of 1/2: the integer nearest the
        // sum is then on root.lo's side.
        r = nearest_integer(root.hi);
        rest = (root.hi - r) + root.lo;
        if (rest > 0.5) {
            r += 1.0;
            rest -= 1.0;
        } else if (rest < -0.5) {
            r -= 1.0;
            rest += 1.0;
        }
    }
    bool certain;
    if (units && r < 0x1p52) {
        certain = std::fabs(rest) + r * 0x1.01p-100 < 0.5;
    } else {
        certain = rounding_is_certain(root);
    }
    if (forceAccurate || !certain) r = hypot_round_exact(X, Y, r, units);
    if (units) return r * 0x1p-537 * 0x1p-537;
    return r * pow2(e);  // exact, or the overflow to infinity the value calls for
}

}  // namespace

double portable_sin(double x) { return trig(Trig::Sin, x); }
double portable_cos(double x) { return trig(Trig::Cos, x); }
double portable_tan(double x) { return trig(Trig::Tan, x); }
SinCosTan portable_sin_cos_tan(double x) { return sin_cos_tan(x); }
SinCos portable_sin_cos(double x) { return sin_cos(x); }
double portable_atan2(double y, double x) { return atan2_impl(y, x, false); }
double portable_acos(double x) { return acos_impl(x, false); }
double portable_hypot(double x, double y) { return hypot_impl(x, y, false); }

namespace portable_math_detail {
double sin_accurate(double x) { return trig_dd(Trig::Sin, x, true); }
double cos_accurate(double x) { return trig_dd(Trig::Cos, x, true); }
double tan_accurate(double x) { return trig_dd(Trig::Tan, x, true); }
double atan2_accurate(double y, double x) { return atan2_impl(y, x, true); }
double acos_accurate(double x) { return acos_impl(x, true); }
double hypot_accurate(double x, double y) { return hypot_impl(x, y, true); }

namespace {
FastValue trig_fast(Trig f, double x)
{
    if (!fast_trig_domain(std::fabs(x))) return {0.0, 0.0, 0.0};
    const DD v = fast_trig_value(f, fast_reduce(x));
    return {v.hi, v.lo, fast_trig_bound(f)};
}
}  // namespace
FastValue sin_fast(double x) { return trig_fast(Trig::Sin, x); }
FastValue cos_fast(double x) { return trig_fast(Trig::Cos, x); }
FastValue tan_fast(double x) { return trig_fast(Trig::Tan, x); }
FastValue atan2_fast(double y, double x)
{
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const bool swapped = ay > ax;
    const double big = swapped ? ay : ax;
    const double small = swapped ? ax : ay;
    if (is_nan(x) || is_nan(y) || ax == ay || !fast_atan_domain(big, small)) return {0.0, 0.0, 0.0};
    const DD v = fast_angle(big, small, swapped, std::signbit(x));
    const double sign = std::signbit(y) ? -1.0 : 1.0;
    return {sign * v.hi, sign * v.lo, atanFastBound};
}
FastValue hypot_fast(double x, double y)
{
    const Lanes a = lanes(x, y);
    const Lanes p = a * a;
    const double s = p[0] + p[1];
    if (!(s >= 0x1p-600 && s <= 0x1p600)) return {0.0, 0.0, 0.0};
    const DD v = fast_hypot_value(a, p, s);
    return {v.hi, v.lo, hypotFastBound};
}
FastValue acos_fast(double x)
{
    if (!(std::fabs(x) >= 0x1p-60 && std::fabs(x) < 1.0)) return {0.0, 0.0, 0.0};
    const DD v = fast_acos_value(x);
    return {v.hi, v.lo, atanFastBound};
}
}  // namespace portable_math_detail
