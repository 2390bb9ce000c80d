#!/usr/bin/python3
"""tools/drawn_corners.py: writes tests/data/drawn_corners.h, near-flat corners of
two lines and near-tangent corners of a line and a circle, each line drawn
either way, with the outcome of the exact geometry, for the constructions'
test.

    /usr/bin/python3 tools/drawn_corners.py > tests/data/drawn_corners.h
    /usr/bin/python3 tools/drawn_corners.py --check tests/data/drawn_corners.h

Needs Debian's python3-mpmath. The corners are given as the doubles of the
exchange file's records (those built from a direction take its cosine and
sine from mpmath, rounded to double, so that every machine writes the same
file); everything after that is computed with mpmath at
50 digits from the lines through their end points as drawn and the circle
as given: the offset elements, the fillet's centre and contact points, the
radius tests, and the choice of the candidate (the nearer to the side point
first) whose arc between its contact points sweeps less than half a turn
and passes the base point's direction, or where none does, passes it once
widened on each side by the angle that the coordinate tolerance subtends at
the base point: the base point lies only within that tolerance of the
elements. Each corner whose exact fillet exists is also given with its base
point moved, within the tolerance of the elements, to just past either end
of that arc as its centre sees it, on either side of the element: only the
widening at that end then holds the base point's direction.
Angles are in degrees of the true pi; the tool's stored pi moves them by a
few millionths of a degree, which the bounds allow.

The tool keeps a line's direction as an angle brought up by 6.2831853 (not
2 pi) where it is negative, which turns the line by 7.2e-9 rad about its
first end point, and takes a line-arc fillet's second candidate along that
angle plus 3.1415927. Where the arc from those stored lines is still a
fillet that faces the base point, the tool writes it; it is worked out here
too, in the same exact arithmetic, and the bounds of such a corner allow
the distance between the two arcs (an assertion keeps it below the
coordinate tolerance). Elsewhere the arc is rebuilt from the lines as drawn
and the bounds are those of the stored pi in the angles. Either way the tool
finds the contact point on a circle by its direction angle from the
circle's centre, which 6.2831853 turns the same way; the bounds add what
that turn moves the angle seen from the fillet's centre.
"""

from mpmath import mp, mpf

from exact_plane import add, ccw, cos, cross, degrees, dot, norm, scale, sin, sub, unit
from generated_text import write_or_check

mp.dps = 50
COORD_TOLERANCE = 0.0009
OK, TOO_LARGE, NOT_AT_CROSSING, TOO_SMALL = 0, 1, 3, 6
STATUS = {OK: "Ok", TOO_LARGE: "RadiusTooLarge", NOT_AT_CROSSING: "BasePointNotAtIntersection",
          TOO_SMALL: "RadiusTooSmall"}


def vec(x, y):
    return (mpf(x), mpf(y))


class Line:
    def __init__(self, x1, y1, x2, y2, direction=None):
        self.p, self.q = vec(x1, y1), vec(x2, y2)
        self.u = unit(sub(self.q, self.p)) if direction is None else direction
        self.text = "%r %r %r %r" % (x1, y1, x2, y2)

    def left(self, x):
        return cross(self.u, sub(x, self.p)) > 0

    def foot(self, x):
        return add(self.p, scale(dot(sub(x, self.p), self.u), self.u))

    def offset_point(self, side, r):
        """A point of the line moved by r towards side."""
        n = (-self.u[1], self.u[0])
        return add(self.p, scale(r if self.left(side) else -r, n))


def stored(line):
    """The line as the tool stores it: through its first end point, its
    direction angle brought up by 6.2831853 where it is negative."""
    angle = mp.atan2(line.q[1] - line.p[1], line.q[0] - line.p[0])
    if angle < 0:
        angle += mpf("6.2831853")
    x1, y1, x2, y2 = (float(v) for v in line.text.split())
    return Line(x1, y1, x2, y2, (mp.cos(angle), mp.sin(angle)))


def arc_of(centre, t0, t1, base=None):
    """Start and end angles of the arc from t0 to t1: the one that passes
    the base point's direction, or without a base point the one that sweeps
    under 180 degrees."""
    a0, a1 = degrees(sub(t0, centre)), degrees(sub(t1, centre))
    if base is None:
        return (a0, a1) if ccw(a0, a1) < 180 else (a1, a0)
    return (a0, a1) if passes(a0, a1, degrees(sub(base, centre))) else (a1, a0)


def passes(start, end, direction):
    return ccw(start, direction) <= ccw(start, end)


def base_and_side(hn1, hn2, on_elements):
    """The first corner of the indicated rectangle on the elements, and the
    corner opposite it."""
    corners = [hn1, (hn2[0], hn1[1]), hn2, (hn1[0], hn2[1])]
    for i, corner in enumerate(corners):
        if on_elements(vec(*corner)):
            return vec(*corner), vec(*corners[(i + 2) % 4])
    raise ValueError("no corner on the elements")


def toward(k, rc, x):
    """The point of the circle in the direction of x as the tool finds it:
    by the direction angle, brought up by 6.2831853 where it is negative."""
    angle = mp.atan2(x[1] - k[1], x[0] - k[0])
    if angle < 0:
        angle += mpf("6.2831853")
    return add(k, (rc * mp.cos(angle), rc * mp.sin(angle)))


def line_line(a, b, base, side, r, widened_base=None):
    """The fillet of two lines: the arc facing the base point, or without a
    base point the short arc; with `widened_base` the short arc only when,
    widened at each end by the angle the coordinate tolerance subtends at
    that point, it holds the point's direction."""
    p0, p1 = a.offset_point(side, r), b.offset_point(side, r)
    centre = add(p0, scale(cross(sub(p1, p0), b.u) / cross(a.u, b.u), a.u))
    start, end = arc_of(centre, a.foot(centre), b.foot(centre), base)
    if widened_base is not None and not holds_widened(centre, start, end, widened_base):
        return NOT_AT_CROSSING, None, None
    return OK, centre, (start, end)


def widening(centre, base):
    """The angle in degrees that the coordinate tolerance subtends at the base point."""
    return mp.degrees(mp.atan2(COORD_TOLERANCE, norm(sub(base, centre))))


def holds_widened(centre, start, end, base):
    margin = widening(centre, base)
    return passes(start - margin, end + margin, degrees(sub(base, centre)))


def moved_bases(centre, angles, base, on_elements, circle=None):
    """The base point moved within the tolerance of the elements to just past
    each end of the fillet's arc, as its centre sees it (by half the angle the
    tolerance subtends there), on either side of the element there (0.4 of
    the tolerance nearer the centre or farther from it, from the base point's
    distance or, with a circle (k, rc), from the circle in that direction):
    (what, point) for each, rounded to doubles."""
    reach = norm(sub(base, centre))

    def distance_at(a):
        if circle is None:
            return reach
        # The ray's crossing with the circle nearest the base point's distance.
        d = (mp.cos(a), mp.sin(a))
        w = sub(centre, circle[0])
        b, c = dot(d, w), dot(w, w) - circle[1] ** 2
        return min((-b + sg * mp.sqrt(b * b - c) for sg in (1, -1)), key=lambda t: abs(t - reach))

    for end, edge, way in (("start", angles[0], -1), ("end", angles[1], 1)):
        for side, towards in (("nearer the centre", -1), ("farther from it", 1)):
            rho = reach
            for _ in range(3):  # half the widening at the point's own distance
                a = mp.radians(edge + way * mp.degrees(mp.atan2(COORD_TOLERANCE, rho)) / 2)
                rho = distance_at(a) + towards * mpf("0.4") * COORD_TOLERANCE
            point = (float(centre[0] + rho * mp.cos(a)), float(centre[1] + rho * mp.sin(a)))
            # Within the tolerance of the elements with a clear margin, and
            # past the arc's end but within the widening, as doubles.
            x = vec(*point)
            start, stop = angles
            direction = degrees(sub(x, centre))
            assert on_elements(x), "a moved base point off the elements"
            assert not passes(start, stop, direction) and holds_widened(centre, start, stop, x)
            yield "base point past the arc's %s, %s" % (end, side), point


def line_arc(line, k, rc, base, side, r, widened=True, reverse=None):
    """The fillet of a line and a circle: the radius tests, then the nearer
    candidate whose short arc passes the base point's direction, else the
    other; where neither does (and `widened`), the same with that direction
    widened by the angle the coordinate tolerance subtends there. `reverse`
    is the direction in which the second candidate is taken."""
    outside = norm(sub(side, k)) - rc > -COORD_TOLERANCE  # on the circle within the tolerance counts as outside
    reach = rc + r if outside else rc - r
    m = line.offset_point(side, r)
    along = dot(sub(k, m), line.u)
    t = norm(sub(sub(k, m), scale(along, line.u)))  # the centre's distance from the offset line
    if not (reach > 0 and t < reach):
        # Outside the circle a larger radius reaches a line beyond it.
        u = cross(line.u, sub(k, line.p)) * (1 if line.left(side) else -1)
        larger = outside and u > -rc and r <= (u - rc) / 2
        return (TOO_SMALL if larger else TOO_LARGE), None, None
    h = mp.sqrt(reach * reach - t * t)
    foot = add(m, scale(along, line.u))
    candidates = [add(foot, scale(h, line.u)), add(foot, scale(h, reverse or scale(-1, line.u)))]
    candidates.sort(key=lambda q: norm(sub(side, q)))
    for centre, widen in [(q, w) for w in ((False, True) if widened else (False,)) for q in candidates]:
        contact = add(k, scale(rc, unit(sub(centre, k))))
        start, end = arc_of(centre, line.foot(centre), contact)
        # The base point lies only within the tolerance of the elements:
        # where no arc passes its direction, one that does once widened by
        # the angle the tolerance subtends there is the fillet.
        margin = mp.degrees(mp.atan2(COORD_TOLERANCE, norm(sub(base, centre)))) if widen else 0
        if passes(start - margin, end + margin, degrees(sub(base, centre))):
            found = degrees(sub(toward(k, rc, centre), centre))
            return OK, centre, (start, end), min(ccw(found, degrees(sub(contact, centre))),
                                                 ccw(degrees(sub(contact, centre)), found))
    return NOT_AT_CROSSING, None, None


def apart(x, y):
    """How far the stored lines' arc lies from the exact one: centre, angles."""
    (cx, ax), (cy, ay) = x, y
    turn = lambda a, b: min(ccw(a, b), ccw(b, a))
    return norm(sub(cx, cy)), max(turn(ax[0], ay[0]), turn(ax[1], ay[1]))


def outcome(exact, by_stored):
    """The exact outcome, with bounds that also cover the arc of the stored
    lines where the tool writes that one."""
    status, centre, angles = exact[:3]
    if status != OK:
        assert by_stored[0] != OK, "the stored lines give an arc where the exact geometry gives none"
        return status, None, None, 0, 0
    centre_apart, angles_apart = mpf(0), mpf(0)
    if by_stored[0] == OK:
        centre_apart, angles_apart = apart(by_stored[1:3], (centre, angles))
        assert centre_apart < COORD_TOLERANCE, "the stored lines give another fillet"
    if len(exact) > 3:
        # The contact point on the circle as the tool finds it.
        angles_apart += exact[3]
    return OK, centre, angles, centre_apart, angles_apart


def reversed_line(line):
    x1, y1, x2, y2 = (float(v) for v in line.text.split())
    return Line(x2, y2, x1, y1)


def cases():
    """(what, records, radius, outcome) for every corner and every way its lines are drawn."""
    # Two lines: the base point, their directions and how far behind it
    # each is drawn from, the radius, and the side point in the wide angle.
    flat = [
        ("6e-6 rad, first ends 1,655 and 3,442 behind",
         Line(-1655.052892593436, 1589.913495356933, 7.211559444851573, -6.927727648614087),
         Line(-3442.0971625921384, 3306.5837541600467, 7.211601011087656, -6.927684379132719),
         (0.0, 0.0), (0.6927727648614088, 0.7211559444851573), 0.01),
    ]
    for what, base, direction, apart, behind, r, across in [
        ("1e-5 rad, first ends 1,000 and 10,000 behind", (37.25, -12.5), 0.7, 1e-5, (1000, 10000), 0.01, 2.0),
        ("4e-6 rad, first ends 4,773 and 0 behind", (-80.125, 55.5), 2.3, -4e-6, (4773, 0), 0.2, 5.0),
        ("1e-4 rad, first ends 10,000 and 2,500 behind", (12.0, 91.75), 4.0, 1e-4, (10000, 2500), 1.5, -3.0),
        ("1e-3 rad, first ends 7,000 and 7,000 behind", (-3.5, -64.0), 5.5, -1e-3, (7000, 7000), 4.0, 10.0),
    ]:
        lines = []
        for angle, back in zip((direction, direction + apart), behind):
            ux, uy = cos(angle), sin(angle)
            ahead = 0.0 if back else 13.0
            lines.append(Line(base[0] - back * ux, base[1] - back * uy, base[0] + ahead * ux, base[1] + ahead * uy))
        nx, ny = -sin(direction), cos(direction)
        side = (base[0] + across * nx, base[1] + across * ny)
        flat.append((what, lines[0], lines[1], base, side, r))
    for what, a, b, base, side, r in flat:
        ways = [("", a, b), ("first reversed", reversed_line(a), b), ("second reversed", a, reversed_line(b)),
                ("both reversed", reversed_line(a), reversed_line(b))]
        for way, p, q in ways:
            on_both = lambda x: all(abs(cross(e.u, sub(x, e.p))) < COORD_TOLERANCE for e in (p, q))
            # Well within the tolerance, for the moved base points.
            clearly_on_both = lambda x: all(abs(cross(e.u, sub(x, e.p))) < mpf("0.8") * COORD_TOLERANCE
                                            for e in (p, q))
            exact = line_line(p, q, None, base_and_side(base, side, on_both)[1], mpf(r))
            bases = [("", base)] + list(moved_bases(exact[1], exact[2], vec(*base), clearly_on_both))
            for moved, corner in bases:
                hn = "hn %r %r %r %r\n" % (tuple(corner) + side)
                base_point, side_point = base_and_side(corner, side, on_both)
                # The tool writes the stored lines' arc when it faces the base
                # point and sweeps under 180 degrees, else the lines' as drawn.
                by_stored = line_line(stored(p), stored(q), base_point, side_point, mpf(r))
                if ccw(*by_stored[2]) >= 180:
                    by_stored = (NOT_AT_CROSSING,)
                yield ("near-flat, %s" % ", ".join(x for x in (what, way, moved) if x),
                       "%s\n%s\n%s" % (p.text, q.text, hn), r,
                       outcome(line_line(p, q, None, side_point, mpf(r), base_point), by_stored))

    # A line and a circle: the circle, the line at r(1 - eps) from its centre
    # through the crossing the base point is at, drawn from `back` before it
    # to `ahead` beyond, the radius as a part of the circle's, and the side
    # point at `away` from the base point in the direction `toward`.
    tangent = [
        ("line drawn from 30 units off", (12.897645673806428, 41.047248676193284, 12.210703352648192),
         Line(-3.291136299242135, 69.089014248533, 0.8027310629645115, 39.369656078803644),
         (0.7890496052864406, 39.369656078803644), (0.8027310629645115, 39.46871574625616),
         0.01969360707994149),
    ]
    for what, k, rc, eps, beta, sign, back, ahead, part, away, toward in [
        ("eps 1e-6, outside", (20.5, -7.25), 9.0, 1e-6, 1.1, 1, 35.0, 2.0, 0.01, 0.5, 1.3),
        ("eps 1e-8, outside", (-41.0, 3.5), 27.0, 1e-8, 2.6, -1, 25.0, 25.0, 0.002, 0.3, 0.9),
        ("eps 1e-4, inside", (5.0, 60.0), 14.0, 1e-4, 4.4, 1, 40.0, 1.0, 0.05, 2.0, 4.2),
        ("eps 1e-9, inside", (-70.0, -20.0), 45.0, 1e-9, 5.3, -1, 10.0, 30.0, 0.1, 3.0, 2.2),
        ("eps 1e-2, outside", (0.5, 0.25), 3.0, 1e-2, 0.3, 1, 8.0, 8.0, 0.2, 1.0, 0.0),
    ]:
        foot = (k[0] + rc * (1 - eps) * cos(beta), k[1] + rc * (1 - eps) * sin(beta))
        half = sign * rc * float(mp.sqrt(eps * (2 - eps)))
        ux, uy = -sin(beta), cos(beta)
        base = (foot[0] + half * ux, foot[1] + half * uy)
        line = Line(base[0] - back * ux, base[1] - back * uy, base[0] + ahead * ux, base[1] + ahead * uy)
        r = part * rc
        side = (base[0] + away * r * cos(beta + toward), base[1] + away * r * sin(beta + toward))
        tangent.append((what, k + (rc,), line, base, side, r))
    for what, circle, line, base, side, r in tangent:
        ci = "ci %r %r %r\n" % circle
        k, rc = vec(circle[0], circle[1]), mpf(circle[2])
        on_circle = lambda x: abs(norm(sub(x, k)) - rc) <= COORD_TOLERANCE
        clearly_on_circle = lambda x: abs(norm(sub(x, k)) - rc) < mpf("0.8") * COORD_TOLERANCE
        exact = line_arc(line, k, rc, *base_and_side(base, side, on_circle), mpf(r))
        bases = [("", base)]
        if exact[0] == OK:
            bases += list(moved_bases(exact[1], exact[2], vec(*base), clearly_on_circle, (k, rc)))
        for moved, corner in bases:
            hn = "hn %r %r %r %r\n" % (tuple(corner) + side)
            base_point, side_point = base_and_side(corner, side, on_circle)
            for way, drawn in [("", line), ("reversed", reversed_line(line))]:
                kept = stored(drawn)
                reverse = (mp.cos(mp.atan2(kept.u[1], kept.u[0]) + mpf("3.1415927")),
                           mp.sin(mp.atan2(kept.u[1], kept.u[0]) + mpf("3.1415927")))
                by_stored = line_arc(kept, k, rc, base_point, side_point, mpf(r), False, reverse)
                yield ("near-tangent, %s" % ", ".join(x for x in (what, way, moved) if x),
                       "%s\n%s%s" % (drawn.text, ci, hn), r,
                       outcome(line_arc(drawn, k, rc, base_point, side_point, mpf(r)), by_stored))


def c_string(text):
    return '"' + text.replace("\n", "\\n") + '"'


def header():
    out = ["// tests/data/drawn_corners.h: generated by tools/drawn_corners.py; do not edit.",
           "// Near-flat line-line and near-tangent line-arc corners, each line drawn",
           "// either way, with the fillet of the exact geometry (50 digits) of the",
           "// lines as drawn; the bounds cover the stored pi and, for a line and a",
           "// circle, the move the line's stored direction can give the fillet.",
           "#pragma once",
           "",
           '#include "geom/status.h"',
           "",
           "struct DrawnCorner {",
           "    const char* what;",
           "    const char* records;",
           "    double r;",
           "    StatusCode status;",
           "    double cx, cy, startAngle, endAngle;  // degrees",
           "    double centreBound, angleBound;",
           "};",
           "",
           "const DrawnCorner drawnCorners[] = {"]
    for what, records, r, (status, centre, angles, centre_apart, angles_apart) in cases():
        if status != OK:
            out.append("    {%s, %s, %r, %s, 0, 0, 0, 0, 0, 0}," % (c_string(what), c_string(records), r, STATUS[status]))
            continue
        out.append("    {%s,\n     %s,\n     %r, Ok, %s, %s, %s, %s, %.2g, %.2g}," % (
            c_string(what), c_string(records), r, mp.nstr(centre[0], 12), mp.nstr(centre[1], 12),
            mp.nstr(angles[0], 12), mp.nstr(angles[1], 12), 1e-6 + 1.01 * float(centre_apart),
            1e-5 + 1.01 * float(angles_apart)))
    out.append("};")
    return "\n".join(out) + "\n"


write_or_check(header(), "utf-8", __doc__)
