#!/usr/bin/python3
"""tools/fitting_radii.py: writes tests/data/fitting_radii.h, corners of a line
and a circle and of two circles whose radius fails a radius test, each with
the exact end of the interval of radii that pass every test, for the test of
the radius that messages 1 and 6 name.

    /usr/bin/python3 tools/fitting_radii.py > tests/data/fitting_radii.h
    /usr/bin/python3 tools/fitting_radii.py --check tests/data/fitting_radii.h

Needs Debian's python3-mpmath. The corners come from a fixed seed in the
families of tests/property_test.cpp (a clear angle, near-tangent elements, a
line all but touching the circle, a line that misses the base point; two
circles crossing at a clear angle, nearly tangent, nearly concentric or
apart), each with a radius of its family, a radius from 1e-6 to 1e4 times
the circle's, or a radius just outside an end of the interval (1e-6 to 1e-1
of it). Coordinates are doubles: those built from a direction take its
cosine and sine from mpmath, rounded to double, so that every machine writes
the same file. Everything after that is computed with mpmath at 50 digits
from the line through its end points and the circles as given:

- the radii that pass every radius test: with the sides the side point
  chose fixed (left or right of the line, inside or outside a circle), the
  offset radii r +- R must be positive and the offset elements must cross in
  two points, each a condition linear in R, so the radii form one open
  interval, solved here condition by condition;
- the status the tool gives: 6 below the interval, 1 above it or without
  one (the side point's sides admitting no radius);
- the end on the fitting side (the upper end for 1, the lower for 6);
- whether that end has no hole next to it: the fillet of the exact geometry
  rounds the corner, clear of a half turn and of a sweep too small to print,
  at the first two radii of four significant digits inside the end (the
  first radii the tool tries);
- whether any radius from R x 1e-6 to R x 1e6 inside the interval gives such
  a fillet (the end's two radii and 60 spread through the range).

A fillet of radius R rounds the corner when the candidate centre nearer the
side point, or else the other one, has an arc between its contact points
that faces the base point and sweeps less than half a turn.
"""
import random

from mpmath import mp, mpf

from exact_plane import add, ccw, cos, cross, degrees, dot, norm, scale, sin, sub, unit
from generated_text import write_or_check

mp.dps = 50
COORD_TOLERANCE = 0.0009
TOO_LARGE, TOO_SMALL = 1, 6
STATUS = {TOO_LARGE: "RadiusTooLarge", TOO_SMALL: "RadiusTooSmall"}
CORNERS_PER_FAMILY = 120
PI = float(mp.pi)


def exact(p):
    return (mpf(p[0]), mpf(p[1]))


class Line:
    def __init__(self, p, q):
        self.fp, self.fq = p, q
        self.p, self.q = exact(p), exact(q)
        self.u = unit(sub(self.q, self.p))
        self.text = "%r %r %r %r" % (p + q)

    def left(self, x):
        return cross(self.u, sub(x, self.p)) > 0

    def foot(self, x):
        return add(self.p, scale(dot(sub(x, self.p), self.u), self.u))


class Circle:
    def __init__(self, k, r):
        self.k, self.r = exact(k), mpf(r)
        self.text = "ci %r %r %r" % (k + (r,))

    def outside(self, x):
        # Within the tolerance of the circle counts as outside.
        return norm(sub(x, self.k)) - self.r > -COORD_TOLERANCE

    def gap(self, x):
        return norm(sub(x, self.k)) - self.r

    def contact(self, c):
        return add(self.k, scale(self.r / norm(sub(c, self.k)), sub(c, self.k)))


def solve(conditions):
    """The open interval of R where every a + b R > 0, or None."""
    lower, upper = -mp.inf, mp.inf
    for a, b in conditions:
        if b > 0:
            lower = max(lower, -a / b)
        elif b < 0:
            upper = min(upper, -a / b)
        elif not a > 0:
            return None
    return (lower, upper) if lower < upper else None


def line_arc_interval(line, circle, side):
    sigma = 1 if line.left(side) else -1
    u = sigma * cross(line.u, sub(circle.k, line.p))  # the centre's distance, positive on the side point's side
    s = 1 if circle.outside(side) else -1
    # r + sR > 0 and |u - R| < r + sR.
    return solve([(circle.r, s), (circle.r - u, s + 1), (circle.r + u, s - 1)])


def concentric(a, b):
    w = sub(b.k, a.k)
    return dot(w, w) <= COORD_TOLERANCE


def arc_arc_interval(a, b, side):
    if concentric(a, b):
        return None
    d = norm(sub(b.k, a.k))
    sa = 1 if a.outside(side) else -1
    sb = 1 if b.outside(side) else -1
    # ra' = ra + sa R > 0, rb' > 0, |ra' - rb'| < d < ra' + rb'.
    return solve([(a.r, sa), (b.r, sb), (d - a.r + b.r, sb - sa), (d + a.r - b.r, sa - sb),
                  (a.r + b.r - d, sa + sb)])


def facing_sweep(centre, t0, t1, base):
    a0, a1, ab = degrees(sub(t0, centre)), degrees(sub(t1, centre)), degrees(sub(base, centre))
    sweep = ccw(a0, a1)
    return sweep if ccw(a0, ab) <= sweep else 360 - sweep


def candidates(kind, elements, side, r):
    """The crossings of the offset elements, nearer the side point first, each
    with its two contact points; [] where they do not cross."""
    if kind == "line-arc":
        line, circle = elements
        reach = circle.r + (r if circle.outside(side) else -r)
        n = (-line.u[1], line.u[0])
        m = add(line.p, scale(r if line.left(side) else -r, n))
        along = dot(sub(circle.k, m), line.u)
        foot = add(m, scale(along, line.u))
        t = norm(sub(circle.k, foot))
        if not (reach > 0 and t < reach):
            return []
        h = mp.sqrt(reach * reach - t * t)
        centres = [add(foot, scale(h, line.u)), sub(foot, scale(h, line.u))]
        contact = lambda c: (line.foot(c), circle.contact(c))
    else:
        a, b = elements
        ra = a.r + (r if a.outside(side) else -r)
        rb = b.r + (r if b.outside(side) else -r)
        w = sub(b.k, a.k)
        d = norm(w)
        if concentric(a, b) or not (ra > 0 and rb > 0 and abs(ra - rb) < d < ra + rb):
            return []
        along = (d * d + ra * ra - rb * rb) / (2 * d)
        h = mp.sqrt(ra * ra - along * along)
        e = scale(1 / d, w)
        mid = add(a.k, scale(along, e))
        centres = [add(mid, scale(h, (-e[1], e[0]))), sub(mid, scale(h, (-e[1], e[0])))]
        contact = lambda c: (a.contact(c), b.contact(c))
    centres.sort(key=lambda c: norm(sub(side, c)))
    return [(c,) + contact(c) for c in centres]


def rounds(kind, elements, base, side, r, clear):
    """Whether the fillet of radius r rounds the corner at base: the nearer
    candidate's arc facing the base point, or else the other's, sweeps less
    than half a turn (and, when `clear`, by a margin from a half turn and from
    a sweep too small to print, and not near the choice between the two)."""
    found = candidates(kind, elements, side, r)
    if not found:
        return False
    sweeps = [facing_sweep(c, t0, t1, base) for c, t0, t1 in found]
    margin = mpf("1e-3") if clear else 0
    for sweep in sweeps:
        if clear and abs(sweep - 180) <= margin:
            return False
        if sweep < 180:
            return sweep > margin
    return False


def quantum(e):
    """The exponent of the last digit of four significant ones, or of the
    fifth decimal where that comes first: the tool's grid near e."""
    q = int(mp.floor(mp.log10(e))) - 3
    return max(q, -5)


def grid_inside(end, up, count):
    """The first `count` radii of the grid strictly inside the end: below it
    (up False: the fitting side of status 1) or above it (status 6)."""
    q = quantum(end)
    unit = mpf(10) ** q
    n = end / unit
    k = mp.floor(n) if not up else mp.ceil(n)
    if abs(k - n) <= mpf("1e-30") * n:
        k += 1 if up else -1  # on the grid: that end itself does not pass
    out = []
    for _ in range(count):
        if k <= 0:
            break
        out.append(k * unit)
        if up and k + 1 >= 10000:
            k, unit = (k + 1) / 10, unit * 10
        else:
            k += 1 if up else -1
    return out


def judge(kind, elements, base, side, r):
    """(status, fitting end, no hole at the end, some radius fits) for a
    radius that fails a radius test with a clear margin; None otherwise."""
    interval = (line_arc_interval if kind == "line-arc" else arc_arc_interval)(*elements, side)
    if interval is not None:
        lower, upper = interval
        margin = mpf("1e-9") * max(r, 1)
        if kind == "line-arc":
            # The tool's radius tests take the line with its stored direction,
            # turned by up to 7.2e-9 rad about its first end point.
            margin += mpf("7.3e-9") * norm(sub(elements[1].k, elements[0].p))
        if lower - margin < r < upper + margin:
            return None  # passes the tests, or too near an end to tell
        status = TOO_SMALL if r < lower else TOO_LARGE
        end = lower if status == TOO_SMALL else upper
    else:
        return TOO_LARGE, mpf(0), False, False
    if not (end > 0) or not mp.isfinite(end):
        return status, mpf(0), False, False
    up = status == TOO_SMALL
    inside = [g for g in grid_inside(end, up, 2) if lower < g < upper]
    hole_free = len(inside) == 2 and all(rounds(kind, elements, base, side, g, True) for g in inside)
    lo = max(lower, mpf(r) * mpf("1e-6"))
    hi = min(upper, mpf(r) * mpf("1e6"))
    samples = [g for g in inside if lo <= g <= hi]
    if lo < hi:
        samples += [lo * (hi / lo) ** (mpf(i + 0.5) / 60) for i in range(60)]
    any_arc = any(rounds(kind, elements, base, side, g, False) for g in samples)
    return status, end, hole_free, any_arc


class Rand:
    def __init__(self, seed):
        self.g = random.Random(seed)

    def uniform(self, lo, hi):
        return lo + (hi - lo) * self.g.random()

    def spread(self, lo, hi):
        return float(mpf(lo) * (mpf(hi) / lo) ** self.g.random())

    def coin(self):
        return self.g.random() < 0.5

    def sign(self):
        return 1.0 if self.coin() else -1.0


def polar(r, a):
    return (r * cos(a), r * sin(a))


def fadd(a, b):
    return (a[0] + b[0], a[1] + b[1])


def fsub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def somewhere(rnd):
    return (rnd.uniform(-100, 100), rnd.uniform(-100, 100))


def clear_angle(rnd, direction):
    return direction + rnd.sign() * rnd.uniform(0.2, PI - 0.2)


def clear_of_axes(direction):
    return abs(cos(direction)) > 1e-3 and abs(sin(direction)) > 1e-3


def line_through(rnd, x, direction, back, ahead):
    u = polar(1.0, direction)
    p, q = fsub(x, (back * u[0], back * u[1])), fadd(x, (ahead * u[0], ahead * u[1]))
    return Line(p, q) if rnd.coin() else Line(q, p)


def pick_side(rnd, base, reach, elements):
    side = fadd(base, polar(rnd.uniform(0.02, 1.0) * reach, rnd.uniform(0, 2 * PI)))
    s = exact(side)
    for e in elements:
        far = abs(cross(e.u, sub(s, e.p))) if isinstance(e, Line) else abs(e.gap(s))
        if not far > 0.05:
            return None
    return side


# Each family: (name, kind, make) where make(rnd) gives (elements, base, side
# reach, family radius, circle radius) or None.
def la_clear(rnd):
    k, r, beta = somewhere(rnd), rnd.uniform(1, 50), rnd.uniform(0, 2 * PI)
    base = fadd(k, polar(r, beta))
    line = line_through(rnd, base, clear_angle(rnd, beta + PI / 2), 7, 13)
    radius = rnd.uniform(0.01, 0.5) * r
    return (line, Circle(k, r)), base, 3 * radius, radius, r


def la_tangent(rnd):
    k, r, beta = somewhere(rnd), rnd.uniform(1, 50), rnd.uniform(0, 2 * PI)
    base = fadd(k, polar(r, beta))
    line = line_through(rnd, base, beta + PI / 2 + rnd.sign() * rnd.spread(1e-4, 0.1), 7, 13)
    radius = rnd.spread(0.01, 1.5) * r
    return (line, Circle(k, r)), base, rnd.spread(1, 100) * radius, radius, r


def la_inside(rnd):
    k, r, eps, beta = somewhere(rnd), rnd.uniform(1, 50), rnd.spread(1e-10, 1e-2), rnd.uniform(0, 2 * PI)
    along = beta + PI / 2
    if not clear_of_axes(along):
        return None
    foot = fadd(k, polar(r * (1 - eps), beta))
    base = fadd(foot, polar(rnd.sign() * r * float(mp.sqrt(eps * (2 - eps))), along))
    line = line_through(rnd, base, along, rnd.spread(0.5, 40), rnd.spread(0.5, 40))
    radius = rnd.spread(1e-3, 0.3) * r
    return (line, Circle(k, r)), base, max(0.2, rnd.spread(1, 100) * radius), radius, r


def la_apart(rnd):
    k, r, beta = somewhere(rnd), rnd.uniform(1, 50), rnd.uniform(0, 2 * PI)
    base = fadd(k, polar(r, beta))
    shift = polar(rnd.uniform(-1, 1) * r, beta)
    line = line_through(rnd, fadd(base, shift), beta + PI / 2 + rnd.uniform(-0.5, 0.5), 20, 20)
    radius = rnd.spread(0.01, 1.5) * r
    return (line, Circle(k, r)), base, rnd.spread(1, 30) * radius, radius, r


def aa_clear(rnd):
    k1, r1, beta = somewhere(rnd), rnd.uniform(1, 50), rnd.uniform(0, 2 * PI)
    base = fadd(k1, polar(r1, beta))
    r2 = rnd.uniform(1, 50)
    k2 = fadd(base, polar(r2, clear_angle(rnd, beta)))
    radius = rnd.uniform(0.01, 0.5) * min(r1, r2)
    return (Circle(k1, r1), Circle(k2, r2)), base, 3 * radius, radius, min(r1, r2)


def aa_tangent(rnd):
    k1, r1, beta = somewhere(rnd), rnd.uniform(1, 50), rnd.uniform(0, 2 * PI)
    base = fadd(k1, polar(r1, beta))
    r2 = rnd.uniform(1, 50)
    k2 = fadd(base, polar(r2, beta + (PI if rnd.coin() else 0) + rnd.sign() * rnd.spread(1e-4, 0.1)))
    radius = rnd.spread(0.01, 1.5) * min(r1, r2)
    return (Circle(k1, r1), Circle(k2, r2)), base, rnd.spread(1, 100) * radius, radius, min(r1, r2)


def aa_loose(rnd):
    k1, r1, r2 = somewhere(rnd), rnd.uniform(1, 50), rnd.uniform(1, 50)
    away = rnd.spread(1e-3, 0.5) if rnd.coin() else r1 + r2 + rnd.uniform(-0.5, 5)
    k2 = fadd(k1, polar(away, rnd.uniform(0, 2 * PI)))
    base = fadd(k1, polar(r1, rnd.uniform(0, 2 * PI)))
    radius = rnd.spread(0.01, 1.5) * min(r1, r2)
    return (Circle(k1, r1), Circle(k2, r2)), base, rnd.spread(1, 30) * radius, radius, min(r1, r2)


FAMILIES = [
    ("line-arc, clear angle", "line-arc", 2, la_clear),
    ("line-arc, near tangent", "line-arc", 21, la_tangent),
    ("line-arc, line all but touching", "line-arc", 23, la_inside),
    ("line-arc, line off the base point", "line-arc", 22, la_apart),
    ("arc-arc, clear angle", "arc-arc", 3, aa_clear),
    ("arc-arc, near tangent", "arc-arc", 31, aa_tangent),
    ("arc-arc, near concentric or apart", "arc-arc", 32, aa_loose),
]


def base_and_side(hn1, hn2, circles):
    """The base point the tool finds: every corner of the rectangle against
    the first circle before any against the second; None where a corner lies
    too near the tolerance to tell."""
    corners = [hn1, (hn2[0], hn1[1]), hn2, (hn1[0], hn2[1])]
    for c in circles:
        for i, corner in enumerate(corners):
            g = abs(c.gap(exact(corner)))
            if COORD_TOLERANCE / 2 < g < COORD_TOLERANCE * 2:
                return None
            if g <= COORD_TOLERANCE:
                return exact(corner), exact(corners[(i + 2) % 4])
    return None


def cases():
    for what, kind, seed, make in FAMILIES:
        rnd = Rand(seed * 1000 + 30)
        made = 0
        while made < CORNERS_PER_FAMILY:
            m = make(rnd)
            if m is None:
                continue
            elements, base, reach, radius, size = m
            side = pick_side(rnd, base, reach, elements)
            if side is None:
                continue
            circles = [e for e in elements if isinstance(e, Circle)]
            found = base_and_side(base, side, circles)
            if found is None:
                continue
            b, s = found
            how = rnd.g.randrange(3)
            if how == 1:
                radius = rnd.spread(1e-6, 1e4) * size
            elif how == 2:
                interval = (line_arc_interval if kind == "line-arc" else arc_arc_interval)(*elements, s)
                if interval is None:
                    continue
                ends = [e for e in interval if mp.isfinite(e) and e > 0]
                if not ends:
                    continue
                end = ends[rnd.g.randrange(len(ends))]
                outward = -1 if end == interval[0] else 1
                radius = float(end * (1 + outward * mpf(rnd.spread(1e-6, 1e-1))))
            result = judge(kind, elements, b, s, mpf(radius))
            if result is None:
                continue
            made += 1
            records = "".join(e.text + "\n" for e in elements) + "hn %r %r %r %r\n" % (base + side)
            yield what, records, repr(radius), result


def c_string(text):
    return '"' + text.replace("\n", "\\n") + '"'


def header():
    out = ["// tests/data/fitting_radii.h: generated by tools/fitting_radii.py; do not edit.",
           "// Line-arc and arc-arc corners whose radius fails a radius test, with the",
           "// status that gives and the exact end (50 digits) of the interval of radii",
           "// that pass every test on the fitting side (0 where none passes), whether",
           "// the fillet of the exact geometry rounds the corner at the first two",
           "// four-digit radii inside that end, and whether some radius from R x 1e-6",
           "// to R x 1e6 gives one.",
           "#pragma once",
           "",
           '#include "geom/status.h"',
           "",
           "struct FittingCorner {",
           "    const char* what;",
           "    const char* records;  // the exchange file",
           "    const char* radius;   // the text of /R",
           "    StatusCode status;",
           "    double end;",
           "    bool holeFree;",
           "    bool arcWithin;",
           "};",
           "",
           "const FittingCorner fittingCorners[] = {"]
    for what, records, radius, (status, end, hole_free, any_arc) in cases():
        out.append("    {%s,\n     %s,\n     \"%s\", %s, %s, %s, %s}," % (
            c_string(what), c_string(records), radius, STATUS[status], mp.nstr(end, 17),
            "true" if hole_free else "false", "true" if any_arc else "false"))
    out.append("};")
    return "\n".join(out) + "\n"


write_or_check(header(), "utf-8", __doc__)
