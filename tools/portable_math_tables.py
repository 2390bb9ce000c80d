#!/usr/bin/python3
"""tools/portable_math_tables.py: computes every constant, table and
polynomial of math/portable_math.cpp and writes math/portable_math_tables.h.

    /usr/bin/python3 tools/portable_math_tables.py > math/portable_math_tables.h
    /usr/bin/python3 tools/portable_math_tables.py --check math/portable_math_tables.h

Needs Debian's python3-mpmath. Every value is computed with mpmath at 400
bits or more and then rounded to double exactly (through Python's exact
rational arithmetic), so any mpmath version writes the same file. A constant
that needs more than one double is written as a sum of two or three doubles,
each the double nearest to what the ones before it leave.

The polynomials are Chebyshev fits (mpmath.chebyfit) on the intervals the
code evaluates them on. The error bound printed for each fit is RIGOROUS for
the polynomial with its coefficients as rounded to double: the function is
its Taylor series (alternating, with terms decreasing in magnitude on the
interval, so the remainder after K terms is below the first omitted term);
the difference between the truncated series and the rounded polynomial is a
polynomial with exact rational coefficients, bounded by its exact values on
a grid plus half the grid step times a bound on its derivative. The
rounding errors of evaluating the polynomials in double-double arithmetic
are analysed in the comments of math/portable_math.cpp, not here. The one
fit used only to pick a table entry (the arctangent estimate) has a SAMPLED
error bound; the code allows 64 times it.
"""
from fractions import Fraction as Q

import mpmath
from mpmath import mp, mpf
from generated_text import write_or_check

mp.prec = 400


def exact(x):
    """The exact rational value of an mpf (or a Fraction, or an int)."""
    if isinstance(x, (Q, int)):
        return Q(x)
    sign, man, exp, _ = mpf(x)._mpf_
    assert exp is not None and man is not None  # finite
    v = Q(int(man)) * Q(2) ** int(exp)
    return -v if sign else v


def dbl(x):
    """The double nearest x (Python rounds int/int to nearest, ties even)."""
    return float(exact(x))


def parts(x, n):
    """x as a sum of n doubles, each the nearest to what remains."""
    rest = exact(x)
    out = []
    for _ in range(n):
        d = dbl(rest)
        out.append(d)
        rest -= Q(d)
    return out


def rounded_to_bits(x, bits):
    """x rounded to the given number of significant bits (a double)."""
    x = exact(x)
    e = 0
    a = abs(x)
    while a >= 2:
        a /= 2
        e += 1
    while a < 1:
        a *= 2
        e -= 1
    step = Q(2) ** (e - bits + 1)
    return float(round(x / step) * step)


def hexd(x):
    return float.hex(x)


lines = []


def emit(s=""):
    lines.append(s)


def emit_array(name, rows, per_row, prefix=""):
    emit(f"{prefix}constexpr double {name}[][{per_row}] = {{")
    for row in rows:
        emit("    {" + ", ".join(hexd(v) for v in row) + "},")
    emit("};")


pi = mp.pi
half_pi = pi / 2

# ---------------------------------------------------------------------------
# Reduction by multiples of pi/2 for |x| <= 64: pi/2 as five parts of 47 bits,
# so k * part is exact for every k <= 41 (6 bits) and x - k * (first part) is
# exact by Sterbenz's lemma. The remainder never comes closer to 0 than the
# distance from the nearest double to k * pi/2, computed here for every k.
CW_BITS = 47
CW_MAX_K = 41
cw = []
rest = exact(half_pi)
for _ in range(5):
    p = rounded_to_bits(rest, CW_BITS)
    cw.append(p)
    rest -= Q(p)
cw_error = abs(rest)
min_r = None
for k in range(1, CW_MAX_K + 1):
    v = k * half_pi
    dist = abs(exact(v) - Q(dbl(v)))
    min_r = dist if min_r is None or dist < min_r else min_r
min_r_log2 = float(mpmath.log(mpf(min_r.numerator) / min_r.denominator, 2))
assert min_r_log2 > -62, min_r_log2
cw_error_log2 = float(mpmath.log(mpf(cw_error.numerator) / cw_error.denominator, 2))

# ---------------------------------------------------------------------------
# 2/pi in 32-bit words, for the reduction of large arguments. Computed at two
# precisions, which must agree.
def two_over_pi_words(n, prec):
    with mpmath.workprec(prec):
        x = exact(2 / mp.pi)
    words = []
    for _ in range(n):
        x *= 2 ** 32
        w = int(x)
        words.append(w)
        x -= w
    return words


WORDS = 40
words = two_over_pi_words(WORDS, 32 * WORDS + 200)
assert words == two_over_pi_words(WORDS, 32 * WORDS + 400)

# ---------------------------------------------------------------------------
# Sine and cosine at the table points j/64, j = 0..51 (51/64 > pi/4).
STEP = 64
ENTRIES = 52
sincos_rows = []
for j in range(ENTRIES):
    a = mpf(j) / STEP
    sincos_rows.append(parts(mpmath.sin(a), 2) + parts(mpmath.cos(a), 2))

# The same for the fast path of sine and cosine together, j = -51..51, laid
# out as the lanes of its vectors: (S, C), their low parts, (C, -S), their
# low parts, and the halves of (C, -S) by Veltkamp's split with 2^27 + 1 (in
# Python's doubles, which round as C++'s do).
def veltkamp(b):
    c = 134217729.0 * b
    h = c - (c - b)
    return h, b - h


sincos_lane_rows = []
for j in range(-(ENTRIES - 1), ENTRIES):
    a = mpf(j) / STEP
    sh, sl = parts(mpmath.sin(a), 2)
    ch, cl = parts(mpmath.cos(a), 2)
    (bh0, bl0), (bh1, bl1) = veltkamp(ch), veltkamp(-sh)
    sincos_lane_rows.append([sh, ch, sl, cl, ch, -sh, cl, -sl, bh0, bh1, bl0, bl1])

# The arctangent table: at each point, the sine and cosine rounded to one
# double each, and the angle those two doubles define exactly.
atan_rows = []
for i in range(ENTRIES):
    a = mpf(i) / STEP
    s, c = dbl(mpmath.sin(a)), dbl(mpmath.cos(a))
    atan_rows.append([s, c] + parts(mpmath.atan2(mpf(s), mpf(c)), 2))

# ---------------------------------------------------------------------------
# Polynomial fits. Each is of a function of s = t^2 given by its Taylor
# series sum_k sign(k) * s^k * coef(k).
def series_value(coef, s, terms=60):
    return sum((-1) ** k * coef(k) * mpf(s) ** k for k in range(terms))


def fit(name, coef, s_max, degree, dd_terms, taylor_terms=40, grid=3000):
    """Chebyshev fit on [0, s_max]; the first dd_terms coefficients as two
    doubles each, the rest as one. Returns (coefficients, bound)."""
    with mpmath.workprec(600):
        poly, _ = mpmath.chebyfit(lambda s: series_value(coef, s), [0, s_max], degree + 1, error=True)
    poly = list(reversed(poly))  # lowest degree first
    coeffs = []
    for k, c in enumerate(poly):
        coeffs.append(parts(c, 2) if k < dd_terms else [dbl(c)])
    # Rigorous bound of |f - p| on [0, s_max].
    sm = exact(s_max)
    diff = []
    for k in range(max(taylor_terms, len(coeffs))):
        t = (-1) ** k * coef_exact[name](k) if k < taylor_terms else Q(0)
        p = sum(Q(v) for v in coeffs[k]) if k < len(coeffs) else Q(0)
        diff.append(t - p)
    remainder = coef_exact[name](taylor_terms) * sm ** taylor_terms
    deriv = sum(k * abs(d) * sm ** (k - 1) for k, d in enumerate(diff) if k > 0)
    h = sm / grid
    worst = Q(0)
    for g in range(grid + 1):
        s = h * g
        v = Q(0)
        for d in reversed(diff):
            v = v * s + d
        worst = max(worst, abs(v))
    bound = worst + h / 2 * deriv + remainder
    return coeffs, bound


def factorial(n):
    r = 1
    for i in range(2, n + 1):
        r *= i
    return r


coef_exact = {
    # (sin t - t) / t^3 = -1/3! + s/5! - ...
    "sin": lambda k: Q(-1, factorial(2 * k + 3)) * (-1) ** 0,
    # (cos t - 1) / t^2 = -1/2! + s/4! - ...
    "cos": lambda k: Q(-1, factorial(2 * k + 2)),
    # (atan t - t) / t^3 = -1/3 + s/5 - ...
    "atan": lambda k: Q(-1, 2 * k + 3),
}
coef_mp = {
    "sin": lambda k: -mpf(1) / mpmath.factorial(2 * k + 3),
    "cos": lambda k: -mpf(1) / mpmath.factorial(2 * k + 2),
    "atan": lambda k: -mpf(1) / (2 * k + 3),
}


def log2q(x):
    return float(mpmath.log(mpf(x.numerator) / x.denominator, 2))


# After the reduction the sine and cosine polynomials see |t| <= 1/128 plus
# the low part of a double-double (below 2^-54).
T_MAX = Q(1, 128) + Q(1, 2 ** 50)
sin_coeffs, sin_bound = fit("sin", coef_mp["sin"], mpf(T_MAX.numerator) / T_MAX.denominator * mpf(T_MAX.numerator) / T_MAX.denominator, 4, 3)
cos_coeffs, cos_bound = fit("cos", coef_mp["cos"], mpf(T_MAX.numerator) / T_MAX.denominator * mpf(T_MAX.numerator) / T_MAX.denominator, 5, 3)
s_max_t = T_MAX * T_MAX
sin_rel = s_max_t * sin_bound / (1 - s_max_t / 6)
cos_rel = s_max_t * cos_bound / (1 - s_max_t / 2)

# The arctangent estimate that picks the table entry: atan on [0, 1].
with mpmath.workprec(200):
    est_poly, _ = mpmath.chebyfit(mpmath.atan, [0, 1], 11, error=True)
est = [dbl(c) for c in reversed(est_poly)]
est_err = 0.0
for g in range(20001):
    t = Q(g, 20000)
    v = Q(0)
    for c in reversed(est):
        v = v * t + Q(c)
    e = abs(exact(mpmath.atan(mpf(t.numerator) / t.denominator)) - v)
    est_err = max(est_err, float(e))
EST_ALLOWED = 64 * est_err
assert EST_ALLOWED < 1.0 / 4096, est_err
# |angle - table angle| <= 1/128 + allowed estimate error + the table angle's
# distance from i/64 (below 2^-52); d is the tangent of that.
with mpmath.workprec(200):
    D_MAX = mpmath.tan(mpf(1) / 128 + mpf(EST_ALLOWED) + mpf(2) ** -50)
D_MAX = dbl(D_MAX) * (1 + 2 ** -40)
atan_coeffs, atan_bound = fit("atan", coef_mp["atan"], mpf(D_MAX) ** 2, 6, 3)
s_max_d = exact(D_MAX) ** 2
atan_rel = s_max_d * atan_bound / (1 - s_max_d / 3)

# ---------------------------------------------------------------------------
# The fast paths (evaluated in double around one exact product): Taylor
# coefficients rounded to double, and the bound on what each truncated
# series leaves out, the first omitted term (alternating series with terms
# decreasing on the interval).
# sin t - t and cos t - 1 for |t| <= 1/128 + 2^-40: sin to t^7, cos to t^6.
FAST_T = Q(1, 128) + Q(1, 2 ** 40)
fast_sin = [dbl(Q((-1) ** (k + 1), factorial(2 * k + 3))) for k in range(3)]
fast_cos = [dbl(Q((-1) ** (k + 1), factorial(2 * k + 2))) for k in range(3)]
fast_sin_rest = FAST_T ** 9 / factorial(9)
fast_cos_rest = FAST_T ** 8 / factorial(8)
# atan d - d for |d| <= 0.6/64 + 2^-40 (the table point nearest below
# 64 q + 0.4): to d^9.
FAST_D = Q(6, 640) + Q(1, 2 ** 40)
fast_atan = [dbl(Q((-1) ** (k + 1), 2 * k + 3)) for k in range(4)]
fast_atan_rest = FAST_D ** 11 / 11
# atan(i/64), i = 0..64, as two doubles each.
ATAN64 = 65
# atan(i/64) and the same angles placed in the other octants: pi/2 - a,
# pi - a, pi/2 + a.
placed_atan_rows = [parts(base + sign * mpmath.atan(mpf(i) / 64), 2)
                    for base, sign in ((0, 1), (half_pi, -1), (pi, -1), (half_pi, 1))
                    for i in range(ATAN64)]

# Inverse factorials as three doubles each, for the triple-double Taylor
# series of the accurate path (|t| <= pi/4 + 0.01: the term of degree 42 is
# below 2^-190).
INV_FACT = 43
inv_fact = [parts(Q(1, factorial(n)), 3) for n in range(INV_FACT)]

# ---------------------------------------------------------------------------
emit("// math/portable_math_tables.h: generated by tools/portable_math_tables.py;")
emit("// do not edit. Hexadecimal doubles, exact.")
emit("#pragma once")
emit("")
emit("namespace portable_math_tables {")
emit("")
emit("// pi/2 in five parts of %d bits (k * part exact for k <= %d); what the" % (CW_BITS, CW_MAX_K))
emit("// parts leave is below 2^%.1f. Over every double x with |x| <= 64 the" % cw_error_log2)
emit("// reduced argument x - k pi/2 (k != 0) is at least 2^%.2f in magnitude." % min_r_log2)
emit("constexpr int cwMaxK = %d;" % CW_MAX_K)
emit("constexpr double halfPiParts[5] = {" + ", ".join(hexd(v) for v in cw) + "};")
emit("")
emit("// pi/2 and pi as three doubles each.")
emit("constexpr double halfPi[3] = {" + ", ".join(hexd(v) for v in parts(half_pi, 3)) + "};")
emit("constexpr double pi[3] = {" + ", ".join(hexd(v) for v in parts(pi, 3)) + "};")
emit("// 3pi/4 rounded to double (pi/4 is half of halfPi[0]).")
emit("constexpr double threeQuarterPi = %s;" % hexd(dbl(3 * pi / 4)))
emit("")
emit("// The binary digits of 2/pi after the point, 32 to a word.")
emit("constexpr unsigned long twoOverPiWords[%d] = {" % WORDS)
for i in range(0, WORDS, 6):
    emit("    " + ", ".join("0x%08xul" % w for w in words[i:i + 6]) + ",")
emit("};")
emit("")
emit("// Table points j/%d, j = 0..%d." % (STEP, ENTRIES - 1))
emit("constexpr double tableStep = %d;" % STEP)
emit("constexpr int tableEntries = %d;" % ENTRIES)
emit("")
emit("// sin(j/64) and cos(j/64), each as two doubles (hi, lo).")
emit_array("sinCos", sincos_rows, 4)
emit("")
emit("// For j = -%d..%d (row j + %d), with S, C = sin, cos(j/64) as hi + lo: S.hi," % (ENTRIES - 1, ENTRIES - 1, ENTRIES - 1))
emit("// C.hi, S.lo, C.lo, C.hi, -S.hi, C.lo, -S.lo, then C.hi and -S.hi split in")
emit("// halves of 26 bits (Veltkamp, 2^27 + 1): high, high, low, low.")
emit_array("sinCosLanes", sincos_lane_rows, 12, "alignas(16) ")
emit("")
emit("// s = sin(i/64) and c = cos(i/64) rounded to one double each, and the")
emit("// angle atan2(s, c) of that pair of doubles as two doubles.")
emit_array("atanTable", atan_rows, 4)
emit("")


def emit_poly(name, coeffs, comment):
    for c in comment:
        emit("// " + c)
    emit("constexpr double %s[%d][2] = {" % (name, len(coeffs)))
    for c in coeffs:
        emit("    {" + ", ".join(hexd(v) for v in (c + [0.0])[:2]) + "},")
    emit("};")
    emit("")


emit_poly("sinPoly", sin_coeffs, [
    "(sin t - t) / t^3 as a polynomial in s = t^2, |t| <= 1/128 + 2^-50;",
    "coefficients 0..2 as two doubles. |error| < 2^%.1f; relative error of" % log2q(sin_bound),
    "t + t s p(s) against sin t below 2^%.1f." % log2q(sin_rel)])
emit_poly("cosPoly", cos_coeffs, [
    "(cos t - 1) / t^2 as a polynomial in s = t^2, same interval;",
    "|error| < 2^%.1f; relative error of 1 + s p(s) against cos t below 2^%.1f." % (log2q(cos_bound), log2q(cos_rel))])
emit_poly("atanPoly", atan_coeffs, [
    "(atan d - d) / d^3 as a polynomial in s = d^2, |d| <= %s;" % hexd(D_MAX),
    "|error| < 2^%.1f; relative error of d + d s p(s) against atan d below 2^%.1f." % (log2q(atan_bound), log2q(atan_rel))])
emit("")
emit("// An estimate of atan t on [0, 1], lowest degree first, only to pick the")
emit("// table entry: sampled error %.2e (the code's reasoning allows 64 times" % est_err)
emit("// that).")
emit("constexpr double atanEstimate[%d] = {" % len(est))
emit("    " + ", ".join(hexd(v) for v in est) + "};")
emit("")
emit("// The fast paths' series, lowest degree first: (sin t - t) / t^3 and")
emit("// (cos t - 1) / t^2 in s = t^2 for |t| <= 1/128 + 2^-40, leaving out below")
emit("// 2^%.1f and 2^%.1f; (atan d - d) / d^3 in d^2 for |d| <= 0.6/64 + 2^-40," % (log2q(fast_sin_rest), log2q(fast_cos_rest)))
emit("// leaving out below 2^%.1f (all absolute)." % log2q(fast_atan_rest))
emit("constexpr double fastSinPoly[3] = {" + ", ".join(hexd(v) for v in fast_sin) + "};")
emit("constexpr double fastCosPoly[3] = {" + ", ".join(hexd(v) for v in fast_cos) + "};")
emit("constexpr double fastAtanPoly[4] = {" + ", ".join(hexd(v) for v in fast_atan) + "};")
emit("")
emit("// a = atan(i/64), then pi/2 - a, pi - a and pi/2 + a, i = 0..64 in each")
emit("// (the vector's angle from the octant's one), as two doubles (hi, lo).")
emit_array("placedAtan", placed_atan_rows, 2)
emit("")
emit("// 1/n! for n = 0..%d as three doubles each." % (INV_FACT - 1))
emit_array("inverseFactorial", inv_fact, 3)
emit("")
emit("}  // namespace portable_math_tables")

text = "\n".join(lines) + "\n"

for v, name in ((sin_rel, "sin"), (cos_rel, "cos"), (atan_rel, "atan")):
    assert log2q(v) < -108, (name, log2q(v))

write_or_check(text, "ascii", __doc__)
