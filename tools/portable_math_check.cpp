// tools/portable_math_check.cpp: checks math/portable_math.cpp against GNU
// MPFR, the reference for correct rounding. A tool a person runs:
//
//   portable_math_check random [COUNT [SEED]]
//       COUNT random arguments per function (default 1000000) on the domain
//       where the results must be correctly rounded (sin and cos also from
//       portable_sin_cos and all three from portable_sin_cos_tan), and COUNT/10 where
//       sin, cos and tan need only be faithful (|x| > 16); plus COUNT/10
//       with the accurate path forced. Prints per function how many results
//       are wrong, how often the fast path's rounding test sent a call on to
//       the double-double path and how often that one's sent it on to the
//       accurate path, the largest relative error of the fast path's values
//       (against MPFR at 400 bits) beside the bound its test assumes, and
//       the largest relative errors the forced runs saw: of the
//       double-double results (against the triple-double ones) and of the
//       triple-double ones (against MPFR at 400 bits); not for hypot, whose
//       exact check has neither. Then COUNT/20 arguments per function near
//       the border of the fast path's rounding test (run_border). Exit
//       status 1 if any result is wrong or a fast value's error exceeds its
//       bound.
//   portable_math_check cases
//       prints the table of hard cases (tests/data/portable_math_cases.h).
//   portable_math_check verify-cases
//       recomputes the checked-in table with MPFR and compares.
#include <mpfr.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "math/portable_math.h"
#include "tests/data/portable_math_cases.h"
#include "math/portable_math_detail.h"

namespace {

namespace d = portable_math_detail;

// What the instrument has seen since the program started.
struct Seen {
    unsigned long stage1 = 0, stage2 = 0;
    double worstDoubleDouble = 0;
    double lastTriple[3] = {0, 0, 0};
};
Seen seen;

void note(const d::Fallback& f)
{
    if (f.stage == 1) {
        ++seen.stage1;
        return;
    }
    ++seen.stage2;
    if (f.doubleDoubleError > seen.worstDoubleDouble) seen.worstDoubleDouble = f.doubleDoubleError;
    for (int i = 0; i < 3; ++i) seen.lastTriple[i] = f.tripleDouble[i];
}

// The reference value of f(a, b) rounded with rnd to a double, subnormals
// included.
double reference(const char* name, double a, double b, mpfr_rnd_t rnd)
{
    mpfr_t x, y, r;
    mpfr_inits2(53, x, y, r, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(x, a, MPFR_RNDN);
    mpfr_set_d(y, b, MPFR_RNDN);
    int inex = 0;
    const std::string f = name;
    if (f == "sin") inex = mpfr_sin(r, x, rnd);
    else if (f == "cos") inex = mpfr_cos(r, x, rnd);
    else if (f == "tan") inex = mpfr_tan(r, x, rnd);
    else if (f == "acos") inex = mpfr_acos(r, x, rnd);
    else if (f == "atan2") inex = mpfr_atan2(r, x, y, rnd);  // atan2(a, b)
    else if (f == "hypot") inex = mpfr_hypot(r, x, y, rnd);
    inex = mpfr_subnormalize(r, inex, rnd);
    (void)inex;
    const double v = mpfr_get_d(r, rnd);
    mpfr_clears(x, y, r, static_cast<mpfr_ptr>(nullptr));
    return v;
}

// log2 of the relative error of the triple-double value the accurate path
// rounded last, against f(a, b) at 400 bits.
double triple_double_error(const char* name, double a, double b)
{
    mpfr_t x, y, r, v, t;
    mpfr_inits2(400, x, y, r, v, t, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(x, a, MPFR_RNDN);
    mpfr_set_d(y, b, MPFR_RNDN);
    const std::string f = name;
    if (f == "sin") mpfr_sin(r, x, MPFR_RNDN);
    else if (f == "cos") mpfr_cos(r, x, MPFR_RNDN);
    else if (f == "tan") mpfr_tan(r, x, MPFR_RNDN);
    else if (f == "acos") mpfr_acos(r, x, MPFR_RNDN);
    else mpfr_atan2(r, x, y, MPFR_RNDN);
    mpfr_abs(r, r, MPFR_RNDN);
    const double* td = seen.lastTriple;
    mpfr_set_d(v, td[0], MPFR_RNDN);
    mpfr_add_d(v, v, td[1], MPFR_RNDN);
    mpfr_add_d(v, v, td[2], MPFR_RNDN);
    mpfr_abs(v, v, MPFR_RNDN);
    mpfr_sub(t, v, r, MPFR_RNDN);
    mpfr_div(t, t, r, MPFR_RNDN);
    mpfr_abs(t, t, MPFR_RNDN);
    const double e = mpfr_zero_p(t) ? -INFINITY : std::log2(mpfr_get_d(t, MPFR_RNDN));
    mpfr_clears(x, y, r, v, t, static_cast<mpfr_ptr>(nullptr));
    return e;
}

// log2 of the relative error of hi + lo against f(a, b) at 400 bits.
double fast_error(const char* name, double a, double b, double hi, double lo)
{
    mpfr_t x, y, r, v, t;
    mpfr_inits2(400, x, y, r, v, t, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(x, a, MPFR_RNDN);
    mpfr_set_d(y, b, MPFR_RNDN);
    const std::string f = name;
    if (f == "sin") mpfr_sin(r, x, MPFR_RNDN);
    else if (f == "cos") mpfr_cos(r, x, MPFR_RNDN);
    else if (f == "tan") mpfr_tan(r, x, MPFR_RNDN);
    else if (f == "acos") mpfr_acos(r, x, MPFR_RNDN);
    else if (f == "hypot") mpfr_hypot(r, x, y, MPFR_RNDN);
    else mpfr_atan2(r, x, y, MPFR_RNDN);
    mpfr_set_d(v, hi, MPFR_RNDN);
    mpfr_add_d(v, v, lo, MPFR_RNDN);
    mpfr_sub(t, v, r, MPFR_RNDN);
    mpfr_div(t, t, r, MPFR_RNDN);
    mpfr_abs(t, t, MPFR_RNDN);
    const double e = mpfr_zero_p(t) ? -INFINITY : std::log2(mpfr_get_d(t, MPFR_RNDN));
    mpfr_clears(x, y, r, v, t, static_cast<mpfr_ptr>(nullptr));
    return e;
}

d::FastValue fast(const std::string& f, double a, double b)
{
    if (f == "sin") return d::sin_fast(a);
    if (f == "cos") return d::cos_fast(a);
    if (f == "tan") return d::tan_fast(a);
    if (f == "acos") return d::acos_fast(a);
    if (f == "atan2") return d::atan2_fast(a, b);
    if (f == "hypot") return d::hypot_fast(a, b);
    return {0, 0, 0};
}

double ours(const char* name, double a, double b, bool accurate)
{
    const std::string f = name;
    if (f == "sin") return accurate ? d::sin_accurate(a) : portable_sin(a);
    if (f == "cos") return accurate ? d::cos_accurate(a) : portable_cos(a);
    if (f == "tan") return accurate ? d::tan_accurate(a) : portable_tan(a);
    if (f == "acos") return accurate ? d::acos_accurate(a) : portable_acos(a);
    if (f == "atan2") return accurate ? d::atan2_accurate(a, b) : portable_atan2(a, b);
    return accurate ? d::hypot_accurate(a, b) : portable_hypot(a, b);
}

bool same(double a, double b)
{
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Rng {
    std::uint64_t s;
    std::uint64_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }  // [0, 1)
    double sign() { return (next() & 1) ? -1.0 : 1.0; }
    // A double with a uniformly random exponent in [lo, hi) and random bits.
    double log_uniform(int lo, int hi)
    {
        const int e = lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo));
        return std::ldexp(1.0 + unit(), e);
    }
    // Any finite double, all bit patterns alike.
    double any_finite()
    {
        for (;;) {
            double v;
            const std::uint64_t b = next();
            std::memcpy(&v, &b, sizeof v);
            if (std::isfinite(v)) return v;
        }
    }
};

struct Args {
    double a, b;
};

// A coordinate difference as a drawing gives one: two coordinates of
// 10^-2 to 10^6 in either sign, each with all 53 bits, subtracted.
double drawn_difference(Rng& g)
{
    auto coordinate = [&g] { return g.sign() * std::exp2(std::log2(1e-2) + g.unit() * std::log2(1e8)); };
    return coordinate() - coordinate();
}

// The arguments of one function, drawn in several ways.
Args draw(const std::string& f, Rng& g, bool beyond)
{
    const double halfPi = 1.5707963267948966;
    const int way = static_cast<int>(g.next() % 5);
    if (way == 4 && !beyond) {
        // what the constructions pass: vectors between drawn points, their
        // directions and the angles of arcs over a full turn and beyond
        const double dx = drawn_difference(g);
        const double dy = drawn_difference(g);
        if (f == "atan2" || f == "hypot") return {dy, dx};
        if (f == "acos") return {dx / std::sqrt(dx * dx + dy * dy), 0};
        return {std::atan2(dy, dx) + static_cast<double>(g.next() % 3) * 3.1415927, 0};
    }
    if (f == "sin" || f == "cos" || f == "tan") {
        if (beyond) return {g.sign() * g.log_uniform(4, 1024), 0};  // |x| >= 16
        switch (way) {
        case 0: return {(2 * g.unit() - 1) * 16, 0};
        case 1: return {g.sign() * g.log_uniform(-30, 4), 0};
        case 2: {  // next to a multiple of pi/2 up to 5 pi, within 64 ulps
            const double k = static_cast<double>(g.next() % 11);
            double x = k * halfPi;
            const int steps = static_cast<int>(g.next() % 4001) - 2000;
            x = std::nextafter(x, steps > 0 ? 100.0 : -100.0);
            for (int i = 1; i < std::abs(steps) % 64; ++i) x = std::nextafter(x, steps > 0 ? 100.0 : -100.0);
            return {g.sign() * x, 0};
        }
        default: return {(2 * g.unit() - 1) * 1.6, 0};
        }
    }
    if (f == "acos") {
        switch (way) {
        case 0: return {2 * g.unit() - 1, 0};
        case 1: return {g.sign() * (1 - g.log_uniform(-53, -1)), 0};  // next to +-1
        case 2: return {g.sign() * g.log_uniform(-60, 0), 0};
        default: return {g.sign() * g.unit(), 0};
        }
    }
    if (f == "atan2") {
        switch (way) {
        case 0: return {g.any_finite(), g.any_finite()};
        case 1: {  // magnitudes within 2^-70 .. 2^70 of each other
            const int e = static_cast<int>(g.next() % 2000) - 1000;
            const int d = static_cast<int>(g.next() % 141) - 70;
            return {g.sign() * g.log_uniform(e, e + 1), g.sign() * g.log_uniform(e + d, e + d + 1)};
        }
        case 2: return {2 * g.unit() - 1, 2 * g.unit() - 1};
        default: return {g.sign() * g.log_uniform(-1074, 1024), g.sign() * g.log_uniform(-1074, 1024)};
        }
    }
    // hypot
    switch (way) {
    case 0: return {g.any_finite(), g.any_finite()};
    case 1: {
        const int e = static_cast<int>(g.next() % 2090) - 1070;
        const int d = static_cast<int>(g.next() % 71);
        return {g.sign() * g.log_uniform(e, e + 1), g.sign() * g.log_uniform(e - d, e - d + 1)};
    }
    case 2: {  // integers: exact and near-midpoint cases of squares
        const double a = std::floor(g.unit() * 0x1p26);
        const double b = std::floor(g.unit() * 0x1p26);
        return {a, b};
    }
    default: return {g.sign() * g.log_uniform(-1074, -1000), g.sign() * g.log_uniform(-1074, -1000)};
    }
}

// How far hi + lo lies from the nearest midpoint between two doubles, in
// units of |hi|: half the gap on lo's side less |lo|, once lo is brought
// within half an ulp of hi (|lo| < |hi|).
double midpoint_distance(double high, double low)
{
    const double hi = high + low;
    const double lo = low - (hi - high);
    const double toward = lo > 0 ? INFINITY : -INFINITY;
    const double halfGap = std::fabs(std::nextafter(hi, toward) - hi) / 2;
    return std::fabs(halfGap - std::fabs(lo)) / std::fabs(hi);
}

// Arguments whose fast value lies within four times its bound of a midpoint,
// where the rounding test decides one way or the other (drawn by rejection
// from the ordinary draws), and for hypot exact midpoints (a^2 + b^2 = c^2
// with c odd of 54 bits, from Pythagorean triples, at random scales), which
// its test must send on: each result against MPFR. Exit status 1 if any is
// wrong, or too few were found to test the border.
int run_border(long count, std::uint64_t seed)
{
    std::printf("\nnear the fast path's rounding test border (within 4 bounds of a midpoint):\n");
    std::printf("%-6s %9s %9s %8s %6s\n", "", "drawn", "near", "past fast", "wrong");
    int failed = 0;
    for (const char* name : {"sin", "cos", "tan", "atan2", "acos", "hypot"}) {
        Rng g{seed * 0x2545f4914f6cdd1dull + std::hash<std::string>{}(name)};
        const std::string f = name;
        long drawn = 0, near = 0, wrong = 0;
        const unsigned long before = seen.stage1;
        while (near < count && drawn < count * 2000) {
            ++drawn;
            Args x{0, 0};
            if (f == "hypot") {
                const std::int64_t m = (std::int64_t{1} << 26) + static_cast<std::int64_t>(g.next() % (1u << 25));
                std::int64_t n = static_cast<std::int64_t>(g.next() % static_cast<std::uint64_t>(m));
                if ((m + n) % 2 == 0) ++n;  // c = m^2 + n^2 odd
                const std::int64_t a = m * m - n * n;
                const std::int64_t b = 2 * m * n;
                const std::int64_t c = m * m + n * n;
                if (a <= 0 || a >= (std::int64_t{1} << 53) || b >= (std::int64_t{1} << 53) ||
                    c < (std::int64_t{1} << 53) || c >= (std::int64_t{1} << 54))
                    continue;
                const int e = static_cast<int>(g.next() % 580) - 340;  // the squares within the fast domain
                x = {std::ldexp(static_cast<double>(a), e), g.sign() * std::ldexp(static_cast<double>(b), e)};
            } else {
                x = draw(f, g, false);
                const d::FastValue v = fast(f, x.a, x.b);
                if (v.bound == 0 || midpoint_distance(v.hi, v.lo) > 4 * v.bound) continue;
            }
            ++near;
            const double got = ours(name, x.a, x.b, false);
            const double correct = reference(name, x.a, x.b, MPFR_RNDN);
            if (!same(got, correct)) {
                if (wrong < 5) std::printf("  %s(%a, %a) = %a, correctly rounded %a\n", name, x.a, x.b, got, correct);
                ++wrong;
            }
        }
        std::printf("%-6s %9ld %9ld %8lu %6ld\n", name, drawn, near, seen.stage1 - before, wrong);
        if (wrong || near < count) failed = 1;
    }
    return failed;
}

int run_random(long count, std::uint64_t seed)
{
    const char* names[] = {"sin", "cos", "tan", "atan2", "acos", "hypot"};
    int failed = 0;
    std::printf("%-6s %9s %6s %8s %8s %10s %10s %9s %7s %7s %6s %11s %11s\n", "", "arguments", "wrong", "past fast",
                "past dd", "log2 fast", "log2 bound", "beyond 16", "unfaith", "forced", "wrong", "log2 dd err",
                "log2 td err");
    for (const char* name : names) {
        Rng g{seed * 0x9e3779b97f4a7c15ull + std::hash<std::string>{}(name)};
        const std::string f = name;
        const bool trig = f == "sin" || f == "cos" || f == "tan";
        long wrong = 0;
        const Seen before = seen;
        long shown = 0;
        double worstFast = -INFINITY;
        double fastBound = 0;
        long overBound = 0;
        for (long i = 0; i < count; ++i) {
            const Args x = draw(f, g, false);
            const d::FastValue v = fast(f, x.a, x.b);
            if (v.bound > 0) {
                fastBound = v.bound;
                const double e = fast_error(name, x.a, x.b, v.hi, v.lo);
                if (e > worstFast) worstFast = e;
                if (e > std::log2(v.bound)) {
                    if (overBound < 5) std::printf("  fast %s(%a, %a) off by 2^%.1f\n", name, x.a, x.b, e);
                    ++overBound;
                }
            }
            const unsigned long runs = seen.stage2;
            const double got = ours(name, x.a, x.b, false);
            if (seen.stage2 != runs && shown++ < 3)
                std::printf("  midpoint test fired: %s(%a, %a)\n", name, x.a, x.b);
            const double correct = reference(name, x.a, x.b, MPFR_RNDN);
            if (!same(got, correct)) {
                if (wrong < 5) std::printf("  %s(%a, %a) = %a, correctly rounded %a\n", name, x.a, x.b, got, correct);
                ++wrong;
            }
            if (trig) {
                // the same value from the calls that share one reduction
                // (their fallbacks not counted again)
                const Seen counted = seen;
                const SinCos w = portable_sin_cos(x.a);
                const SinCosTan t = portable_sin_cos_tan(x.a);
                const double pair = f == "sin" ? w.sin : f == "cos" ? w.cos : t.tan;
                const double three = f == "sin" ? t.sin : f == "cos" ? t.cos : t.tan;
                seen = counted;
                if (!same(pair, correct) || !same(three, correct)) {
                    if (wrong < 5) std::printf("  %s(%a) of one reduction = %a, %a\n", name, x.a, pair, three);
                    ++wrong;
                }
            }
        }
        const unsigned long pastFast = seen.stage1 - before.stage1;
        const unsigned long pastDoubleDouble = seen.stage2 - before.stage2;
        long beyond = 0;
        long unfaithful = 0;
        if (trig) {
            beyond = count / 10;
            for (long i = 0; i < beyond; ++i) {
                const Args x = draw(f, g, true);
                const double got = ours(name, x.a, x.b, false);
                if (!same(got, reference(name, x.a, x.b, MPFR_RNDD)) &&
                    !same(got, reference(name, x.a, x.b, MPFR_RNDU))) {
                    if (unfaithful < 5) std::printf("  %s(%a) = %a not faithful\n", name, x.a, got);
                    ++unfaithful;
                }
            }
        }
        const long forced = count / 10;
        long forcedWrong = 0;
        seen.worstDoubleDouble = 0;
        double worstTriple = -INFINITY;
        for (long i = 0; i < forced; ++i) {
            const Args x = draw(f, g, false);
            const unsigned long runs = seen.stage2;
            const double got = ours(name, x.a, x.b, true);
            if (f != "hypot" && seen.stage2 != runs) {
                const double e = triple_double_error(name, x.a, x.b);
                if (e > worstTriple) worstTriple = e;
            }
            if (!same(got, reference(name, x.a, x.b, MPFR_RNDN))) {
                if (forcedWrong < 5) std::printf("  accurate %s(%a, %a) = %a\n", name, x.a, x.b, got);
                ++forcedWrong;
            }
        }
        const double worst = seen.worstDoubleDouble;
        std::printf("%-6s %9ld %6ld %8lu %8lu %10.1f %10.1f %9ld %7ld %7ld %6ld %11.1f %11.1f\n", name, count, wrong,
                    pastFast, pastDoubleDouble, worstFast, fastBound > 0 ? std::log2(fastBound) : -INFINITY, beyond,
                    unfaithful, forced, forcedWrong, worst > 0 ? std::log2(worst) : -INFINITY, worstTriple);
        std::fflush(stdout);
        if (wrong || unfaithful || forcedWrong || overBound) failed = 1;
    }
    return failed | run_border(count / 20, seed);
}

// ---------------------------------------------------------------------------
// The hard cases.

struct Case {
    const char* f;
    double a, b;
};

void add_neighbours(std::vector<Case>& out, const char* f, double x, int n, double b = 0)
{
    double lo = x;
    double hi = x;
    out.push_back({f, x, b});
    for (int i = 0; i < n; ++i) {
        lo = std::nextafter(lo, -INFINITY);
        hi = std::nextafter(hi, INFINITY);
        out.push_back({f, lo, b});
        out.push_back({f, hi, b});
    }
}

std::vector<Case> hard_cases()
{
    std::vector<Case> out;
    const double inf = INFINITY;
    const double nan = NAN;
    const double tiny = 0x1p-1074;
    const double big = 1.7976931348623157e308;
    // Multiples of pi/2 from 0 to 16, two ulps either side, both signs.
    for (int k = 0; k <= 10; ++k) {
        mpfr_t v;
        mpfr_init2(v, 300);
        mpfr_const_pi(v, MPFR_RNDN);
        mpfr_mul_si(v, v, k, MPFR_RNDN);
        mpfr_div_si(v, v, 2, MPFR_RNDN);
        const double x = mpfr_get_d(v, MPFR_RNDN);
        mpfr_clear(v);
        for (const char* f : {"sin", "cos", "tan"}) {
            add_neighbours(out, f, x, 2);
            add_neighbours(out, f, -x, 1);
        }
    }
    // The kernel's stored constants and their sums.
    for (double x : {1.5707963, 3.1415927, 6.2831853, 1.5707963 + 1.5707963, 0.78539816339744828 + 1.5707963})
        for (const char* f : {"sin", "cos", "tan"}) out.push_back({f, x, 0});
    // Tiny arguments, the shortcut thresholds either side, and the arguments
    // where the series' second term is half an ulp: sin and tan at 2^-26 times
    // the cube roots of 3 and 3/2, cos at 2^-26.5; their results lie within
    // about 2^-106 of a midpoint, so the double-double test sends them on.
    for (double x : {tiny, 0x1p-1022, 1e-300, 1e-8, 0x1p-27, 0x1p-26, 0x1p-25, 0x1p-20, -0x1p-26, 0.0, -0.0})
        for (const char* f : {"sin", "cos", "tan"}) add_neighbours(out, f, x, 1);
    const double cube3 = 0x1p-26 * 1.4422495703074083;   // 3^(1/3)
    const double cube15 = 0x1p-26 * 1.1447142425533319;  // (3/2)^(1/3)
    const double root2 = 0x1p-27 * 1.4142135623730951;
    add_neighbours(out, "sin", cube3, 3);
    add_neighbours(out, "tan", cube15, 3);
    add_neighbours(out, "cos", root2, 3);
    add_neighbours(out, "atan2", cube15, 3, 1.0);
    // The fast path's table boundaries: the reduced argument half-way between
    // points j/64 (each quadrant), and the quotients where atan2 changes its
    // table point (64 y/x + 0.4 an integer) and their neighbours.
    for (int j = 0; j < 51; j += 5)
        for (int k = 0; k < 4; ++k) {
            const double x = (j + 0.5) / 64 + k * 1.5707963267948966;
            for (const char* f : {"sin", "cos", "tan"}) add_neighbours(out, f, x, 1);
        }
    for (int i = 1; i <= 64; i += 7) {
        add_neighbours(out, "atan2", (i - 0.4) / 64, 1, 1.0);
        add_neighbours(out, "atan2", -3.0 * (i - 0.4) / 64, 1, -3.0);
    }
    // Beyond 16 (faithful there): large and huge.
    for (double x : {16.5, 100.0, 1e6, 1e22, 0x1p52, 0x1p1023, big, -1e300})
        for (const char* f : {"sin", "cos", "tan"}) out.push_back({f, x, 0});
    for (double x : {inf, -inf, nan})
        for (const char* f : {"sin", "cos", "tan"}) out.push_back({f, x, 0});

    // acos next to +-1 and 0, outside [-1, 1].
    for (double x : {1.0, -1.0, 0.5, -0.5, 0.0, -0.0, 0x1p-60, -0x1p-60, 0.7071067811865476})
        add_neighbours(out, "acos", x, 2);
    for (double x : {1.0 - 0x1p-53, 1.0 - 0x1p-52, 1.0 - 0x1p-51, -1.0 + 0x1p-53, -1.0 + 0x1p-52})
        add_neighbours(out, "acos", x, 2);
    for (double x : {1.0000000000000002, -1.0000000000000002, 2.0, inf, -inf, nan}) out.push_back({"acos", x, 0});

    // atan2 on every axis and diagonal, zeros of both signs, infinities.
    const double axes[] = {0.0, -0.0, 1.0, -1.0, inf, -inf, tiny, -tiny, big, -big};
    for (double y : axes)
        for (double x : axes) out.push_back({"atan2", y, x});
    for (double y : {1.0, -1.0, 3.0, 1e-300, 1e300})
        for (double x : {1.0, -1.0, 3.0, 1e300, -1e-300}) out.push_back({"atan2", y, x});
    for (double y : {nan, 1.0})
        for (double x : {nan, 1.0}) out.push_back({"atan2", y, x});
    // ratios at the tiny-quotient threshold 2^-60 and near 1
    for (double t : {0x1p-60, 0x1p-61, 0x1p-59, 0x1p-7, 0.99999999999999989, 1.0000000000000002})
        for (double x : {1.0, -1.0, 0x1p1000, -0x1p-1000}) {
            out.push_back({"atan2", t * x, x});
            out.push_back({"atan2", x, t * x});
        }

    // hypot: very different magnitudes, overflow and underflow, exact
    // results and exact midpoints (a^2 + b^2 = c^2 with c odd, of 54 bits).
    for (double b : {0x1p-60, 0x1p-61, 0x1p-27, 1.0, 0.0, -0.0})
        add_neighbours(out, "hypot", 1.0, 1, b);
    out.push_back({"hypot", 3, 4});
    out.push_back({"hypot", 3 * tiny, 4 * tiny});
    out.push_back({"hypot", tiny, tiny});
    out.push_back({"hypot", 0x1p-1022, 0x1p-1022});
    out.push_back({"hypot", 0x1.6a09e667f3bcdp-1023, 0x1p-1074});
    out.push_back({"hypot", big, big});
    out.push_back({"hypot", big, 1.0});
    out.push_back({"hypot", big * 0.5, big * 0.5});
    out.push_back({"hypot", 0x1.6a09e667f3bccp+1023, 0x1.6a09e667f3bccp+1023});
    out.push_back({"hypot", 0x1.6a09e667f3bcdp+1023, 0x1.6a09e667f3bcdp+1023});
    out.push_back({"hypot", 1e300, 1e-300});
    out.push_back({"hypot", inf, nan});
    out.push_back({"hypot", nan, -inf});
    out.push_back({"hypot", nan, 1.0});
    int found = 0;
    for (std::int64_t n = 1; found < 4; ++n) {
        // m^2 - n^2, 2mn, m^2 + n^2 with m of opposite parity to n
        std::int64_t m = static_cast<std::int64_t>(std::sqrt(0x1p53 + static_cast<double>(n * n)));
        while (m * m + n * n < (std::int64_t{1} << 53)) ++m;
        if ((m + n) % 2 == 0) ++m;
        const std::int64_t a = m * m - n * n;
        const std::int64_t b2 = 2 * m * n;
        if (a >= (std::int64_t{1} << 53) || b2 >= (std::int64_t{1} << 53)) continue;
        ++found;
        const double da = static_cast<double>(a);
        const double db = static_cast<double>(b2);
        out.push_back({"hypot", da, db});
        out.push_back({"hypot", da * 0x1p-1000, db * 0x1p-1000});
        out.push_back({"hypot", da * 0x1p900, db * 0x1p900});
        out.push_back({"hypot", std::nextafter(da, 0), db});
    }
    return out;
}

const char* literal(double v, char* buf)
{
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    std::snprintf(buf, 64, "%a", v);
    return buf;
}

int print_cases()
{
    std::printf("// tests/data/portable_math_cases.h: hard cases for math/portable_math.cpp, with\n"
                "// the results GNU MPFR rounds them to; generated by `portable_math_check\n"
                "// cases` (tools/portable_math_check.cpp), do not edit. Where only a faithful\n"
                "// result is required (sin, cos, tan beyond 16), below and above are the two\n"
                "// doubles around the value; elsewhere both are the correctly rounded one.\n"
                "#pragma once\n\n"
                "#include <limits>\n\n"
                "namespace portable_math_cases {\n\n"
                "constexpr double inf = std::numeric_limits<double>::infinity();\n"
                "constexpr double nan = std::numeric_limits<double>::quiet_NaN();\n\n"
                "struct Case {\n"
                "    const char* function;\n"
                "    double a, b;          // the arguments: atan2(a, b), hypot(a, b)\n"
                "    double below, above;  // equal unless only faithful rounding is required\n"
                "};\n\n"
                "const Case cases[] = {\n");
    for (const Case& c : hard_cases()) {
        const std::string f = c.f;
        const bool faithfulOnly = (f == "sin" || f == "cos" || f == "tan") && std::fabs(c.a) > 16 && std::isfinite(c.a);
        double below = reference(c.f, c.a, c.b, faithfulOnly ? MPFR_RNDD : MPFR_RNDN);
        double above = reference(c.f, c.a, c.b, faithfulOnly ? MPFR_RNDU : MPFR_RNDN);
        char b1[64], b2[64], b3[64], b4[64];
        std::printf("    {\"%s\", %s, %s, %s, %s},\n", c.f, literal(c.a, b1), literal(c.b, b2), literal(below, b3),
                    literal(above, b4));
    }
    std::printf("};\n\n}  // namespace portable_math_cases\n");
    return 0;
}

// The checked-in table against MPFR now, and our functions against it.
int verify_cases()
{
    int bad = 0;
    long n = 0;
    unsigned long fired = 0;
    for (const portable_math_cases::Case& c : portable_math_cases::cases) {
        ++n;
        const std::string f = c.function;
        const bool faithfulOnly = !same(c.below, c.above);
        const double below = reference(c.function, c.a, c.b, faithfulOnly ? MPFR_RNDD : MPFR_RNDN);
        const double above = reference(c.function, c.a, c.b, faithfulOnly ? MPFR_RNDU : MPFR_RNDN);
        if (!same(below, c.below) || !same(above, c.above)) {
            std::printf("table entry %s(%a, %a) is not what MPFR gives\n", c.function, c.a, c.b);
            ++bad;
        }
        const unsigned long runs = seen.stage2;
        const double got = ours(c.function, c.a, c.b, false);
        if (seen.stage2 != runs) {
            ++fired;
            std::printf("  midpoint test fired: %s(%a, %a)\n", c.function, c.a, c.b);
        }
        const double forced = ours(c.function, c.a, c.b, true);
        const d::FastValue v = fast(f, c.a, c.b);
        if (v.bound > 0 && fast_error(c.function, c.a, c.b, v.hi, v.lo) > std::log2(v.bound)) {
            std::printf("fast %s(%a, %a) beyond its bound\n", c.function, c.a, c.b);
            ++bad;
        }
        if (!same(got, below) && !same(got, above)) {
            std::printf("%s(%a, %a) = %a, expected %a\n", c.function, c.a, c.b, got, below);
            ++bad;
        }
        if (!same(forced, below) && !same(forced, above)) {
            std::printf("accurate %s(%a, %a) = %a, expected %a\n", c.function, c.a, c.b, forced, below);
            ++bad;
        }
    }
    std::printf("%ld hard cases, %d wrong; the midpoint test fired on %lu\n", n, bad, fired);
    return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    d::instrument = note;
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "random") {
        const long count = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000000;
        const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
        return run_random(count, seed);
    }
    if (mode == "cases") return print_cases();
    if (mode == "verify-cases") return verify_cases();
    std::fprintf(stderr, "usage: portable_math_check random [COUNT [SEED]] | cases | verify-cases\n");
    return 2;
}
