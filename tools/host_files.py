#!/usr/bin/python3
"""tools/host_files.py: exchange files as a CAD host writes a drawing, for the
benchmark's realistic runs (bench/run.sh), and the check that the tool's
answer to one of them is a correct arc.

    /usr/bin/python3 tools/host_files.py bench/host        # writes the files
    /usr/bin/python3 tools/host_files.py --check IN OUT R  # checks one answer

Each file holds an "hs" record of sixteen varied scales (the factor of the
drawing scale, written as the host writes it: 1/3 as 0.333333333333333),
an "lg" record for a layer group anywhere in 0 to f whose scale is 1/50,
1/100 or 1/3, the "hn" record (the corner where the elements meet, then a
point inside the corner to be rounded) and two elements: two lines, a line
and an arc, or two arcs, meeting at a general angle, far from the origin
(coordinates from 1e-2 to 1e6 mm), the arcs of random extent and radius
from 1e-1 to 1e4. The numbers are written with 17 significant digits, with
%.15g, with %.10f or with %.3f, and the radius asked for is 2, 0.5, 12.75
or 1e-3. The list bench/host/files.list names each file with its radius.

Every file is made so that the corner lies within a quarter of the
coordinate tolerance of both elements as written (so the rounding of the
written numbers cannot move it off them) and the radius is well above that
tolerance. The files are made once, with a fixed seed, and committed; run
again, this writes the same bytes.

The check reads the elements back from the input and the arc from the
tool's answer ("ci cx cy r start end 1 0" then "hr") and asks that the arc
has the radius asked for, touches both elements (its centre at the radius
from a line, at the sum or difference of the radii from an arc's centre)
and lies on the side point's side of each, to within what the six digits of
the "%e" fields can tell.
"""
import math
import os
import random
import sys

BASE_COORD_TOLERANCE = 0.0009
SCALES = {50: '0.02', 100: '0.01', 3: '0.333333333333333'}
OTHER_SCALES = ['1', '0.5', '0.2', '0.1', '0.05', '0.04', '0.025', '0.002', '0.001', '0.0333333333333333',
                '0.00666666666666667', '0.004', '0.25', '0.0166666666666667', '0.005', '0.0025']
FORMATS = {'17': lambda v: '%.17g' % v, '15g': lambda v: '%.15g' % v, '10f': lambda v: '%.10f' % v,
           '3f': lambda v: '%.3f' % v}
RADII = ['2', '0.5', '12.75', '1e-3']


def unit(a):
    return math.cos(a), math.sin(a)


def far_point(rnd):
    """A point at a distance from the origin log-uniform in 1e-2 to 1e6."""
    d = 10 ** rnd.uniform(-2, 6)
    return tuple(v * d for v in unit(rnd.uniform(0, 2 * math.pi)))


def line_distance(line, p):
    """Signed distance of p from the line through the line's ends (left positive)."""
    x1, y1, x2, y2 = line
    dx, dy = x2 - x1, y2 - y1
    n = math.hypot(dx, dy)
    return ((p[0] - x1) * dy - (p[1] - y1) * dx) / -n


def offset_line_circle(line, side, c, rc):
    """The points at `side` (signed) from the line and at rc from c."""
    x1, y1, x2, y2 = line
    n = math.hypot(x2 - x1, y2 - y1)
    dx, dy = (x2 - x1) / n, (y2 - y1) / n
    nx, ny = -dy, dx
    ox, oy = x1 + side * nx, y1 + side * ny  # a point of the offset line
    t0 = (c[0] - ox) * dx + (c[1] - oy) * dy
    fx, fy = ox + t0 * dx, oy + t0 * dy
    h2 = rc * rc - ((fx - c[0]) ** 2 + (fy - c[1]) ** 2)
    if h2 <= 0:
        return []
    h = math.sqrt(h2)
    return [(fx - h * dx, fy - h * dy), (fx + h * dx, fy + h * dy)]


def circles_meet(a, ra, b, rb):
    d = math.hypot(b[0] - a[0], b[1] - a[1])
    along = (d * d + ra * ra - rb * rb) / (2 * d)
    h2 = ra * ra - along * along
    if h2 <= 0:
        return []
    h = math.sqrt(h2)
    ux, uy = (b[0] - a[0]) / d, (b[1] - a[1]) / d
    mx, my = a[0] + along * ux, a[1] + along * uy
    return [(mx - h * uy, my + h * ux), (mx + h * uy, my - h * ux)]


def nearest(points, p):
    if not points:
        return None
    return min(points, key=lambda q: math.hypot(q[0] - p[0], q[1] - p[1]))


def arc_extent(rnd, centre, point):
    """An arc's start and end angle in degrees, counter-clockwise, holding
    the direction of point from centre well inside."""
    phi = math.degrees(math.atan2(point[1] - centre[1], point[0] - centre[0]))
    start = (phi - rnd.uniform(60, 150)) % 360
    end = (phi + rnd.uniform(60, 150)) % 360
    return start, end


def make(rnd, kind, fmt, radius):
    """One corner: its records after "lg", and what the feasibility needs."""
    write = FORMATS[fmt]
    back = lambda v: float(write(v))
    r = float(radius)
    p = far_point(rnd)
    if kind == 'line_line':
        a = rnd.uniform(0, 2 * math.pi)
        between = rnd.uniform(0.35, 2.8)
        b = a + between
        reach = r / math.tan(between / 2)
        ends = []
        for angle in (a, b):
            length = rnd.uniform(3, 8) * reach + rnd.uniform(5, 60)
            behind = rnd.choice([0.0, rnd.uniform(1, 30)])  # crossing lines run on past the corner
            d = unit(angle)
            far = (p[0] + length * d[0], p[1] + length * d[1])
            near = (p[0] - behind * d[0], p[1] - behind * d[1])
            ends.append((near, far) if rnd.random() < 0.5 else (far, near))  # drawn either way
        p = (back(p[0]), back(p[1]))
        m = unit(a + between / 2)
        centre = (p[0] + r / math.sin(between / 2) * m[0], p[1] + r / math.sin(between / 2) * m[1])
        # A line drawn from the corner has the corner's own written numbers at that end.
        elements = [('line', tuple(back(v) for v in (e[0][0], e[0][1], e[1][0], e[1][1]))) for e in ends]
    elif kind == 'line_arc':
        rc = 10 ** rnd.uniform(max(-1, math.log10(6 * r)), 4)
        phi = rnd.uniform(0, 2 * math.pi)
        psi = phi + math.pi / 2 + rnd.uniform(0.4, 1.2) * rnd.choice([-1, 1])  # well off the tangent
        c = (p[0] - rc * math.cos(phi), p[1] - rc * math.sin(phi))
        d = unit(psi)
        l1, l2 = rnd.uniform(0.3, 1.5) * rc + 8 * r, rnd.uniform(0.3, 1.5) * rc + 8 * r
        line = (p[0] - l1 * d[0], p[1] - l1 * d[1], p[0] + l2 * d[0], p[1] + l2 * d[1])
        line = tuple(back(v) for v in line)
        c = (back(c[0]), back(c[1]))
        rc = back(rc)
        p = (back(p[0]), back(p[1]))
        side = rnd.choice([-1, 1]) * r
        grow = rnd.choice([-1, 1]) * r
        centre = nearest(offset_line_circle(line, side, c, rc + grow), p)
        start, end = arc_extent(rnd, c, p)
        elements = [('line', line), ('arc', (c[0], c[1], rc, back(start), back(end)))]
        if rnd.random() < 0.5:
            elements.reverse()
    else:
        ra = 10 ** rnd.uniform(max(-1, math.log10(6 * r)), 4)
        rb = 10 ** rnd.uniform(max(-1, math.log10(6 * r)), 4)
        phi = rnd.uniform(0, 2 * math.pi)
        psi = phi + rnd.uniform(0.5, 2.6) * rnd.choice([-1, 1])
        a = (p[0] - ra * math.cos(phi), p[1] - ra * math.sin(phi))
        b = (p[0] - rb * math.cos(psi), p[1] - rb * math.sin(psi))
        a, b = (back(a[0]), back(a[1])), (back(b[0]), back(b[1]))
        ra, rb = back(ra), back(rb)
        p = (back(p[0]), back(p[1]))
        ga, gb = rnd.choice([-1, 1]) * r, rnd.choice([-1, 1]) * r
        centre = nearest(circles_meet(a, ra + ga, b, rb + gb), p)
        sa, ea = arc_extent(rnd, a, p)
        sb, eb = arc_extent(rnd, b, p)
        elements = [('arc', (a[0], a[1], ra, back(sa), back(ea))), ('arc', (b[0], b[1], rb, back(sb), back(eb)))]
    return p, centre, elements, write


def gap(element, p):
    kind, v = element
    if kind == 'line':
        return abs(line_distance(v, p))
    return abs(math.hypot(p[0] - v[0], p[1] - v[1]) - v[2])


def generate(folder):
    rnd = random.Random(31)
    os.makedirs(folder, exist_ok=True)
    listing = []
    n = 0
    for kind in ('line_line', 'line_arc', 'arc_arc'):
        for fmt in FORMATS:
            for denominator in (50, 100, 3):
                radius = RADII[n % len(RADII)]
                n += 1
                while True:
                    group = rnd.randrange(16)
                    scale = float(SCALES[denominator])
                    tolerance = BASE_COORD_TOLERANCE * scale
                    p, centre, elements, write = make(rnd, kind, fmt, radius)
                    if centre is None or float(radius) < 3 * tolerance:
                        continue
                    if any(gap(e, p) > tolerance / 4 for e in elements):
                        continue
                    # The side point: between the corner and the fillet's centre.
                    t = rnd.uniform(0.6, 1.2)
                    side = (p[0] + t * (centre[0] - p[0]), p[1] + t * (centre[1] - p[1]))
                    break
                scales = OTHER_SCALES[:]
                rnd.shuffle(scales)
                scales[group] = SCALES[denominator]
                text = 'hs ' + ' '.join(scales) + '\r\n' + 'lg%x\r\n' % group
                text += 'hn %s %s %s %s\r\n' % (write(p[0]), write(p[1]), write(side[0]), write(side[1]))
                for e_kind, v in elements:
                    if e_kind == 'line':
                        text += '%s %s %s %s\r\n' % tuple(map(write, v))
                    else:
                        text += 'ci %s %s %s %s %s\r\n' % tuple(map(write, v))
                name = '%s_%s_%d_lg%x' % (kind, fmt, n, group)
                with open(os.path.join(folder, name + '.txt'), 'wb') as f:
                    f.write(text.encode())
                listing.append('%s %s' % (name, radius))
    with open(os.path.join(folder, 'files.list'), 'w') as f:
        f.write('\n'.join(listing) + '\n')


def numbers(tokens):
    return [float(t) for t in tokens]


def check(input_path, output_path, radius):
    r = float(radius)
    elements, hn = [], None
    for line in open(input_path, 'rb').read().decode().split('\n'):
        t = line.split()
        if not t:
            continue
        if t[0] == 'hn':
            hn = numbers(t[1:5])
        elif t[0] == 'ci':
            elements.append(('arc', numbers(t[1:6])))
        elif t[0][0] in '+-.0123456789':
            elements.append(('line', numbers(t[0:4])))
    out = open(output_path, 'rb').read().decode('latin-1')
    t = out.split()
    if len(t) != 9 or t[0] != 'ci' or t[8] != 'hr':
        return 'no arc: %r' % out
    cx, cy, cr = numbers(t[1:4])
    # What six digits after the point of "%e" leave open.
    slack = 6e-7 * max(abs(cx), abs(cy), abs(hn[0]), abs(hn[1])) + 6e-7 * r + 1e-12
    # and the tool's stored angles: a line's direction turned by up to 1e-8
    # about an end point, an angle of a few millionths of a degree.
    reach = max(math.hypot(x - cx, y - cy) + (v[2] if kind == 'arc' else 0)
                for kind, v in elements for x, y in ((v[0], v[1]), (v[-2], v[-1]) if kind == 'line' else (v[0], v[1])))
    slack += 2e-8 * reach
    if abs(cr - r) > 6e-7 * r:
        return 'radius %r, not %r' % (cr, r)
    side = (hn[2], hn[3])
    for kind, v in elements:
        if kind == 'line':
            d = line_distance(v, (cx, cy))
            s = line_distance(v, side)
            if abs(abs(d) - r) > slack:
                return 'centre %r from the line, not %r' % (abs(d), r)
            if abs(s) > slack and abs(d) > slack and (d > 0) != (s > 0):
                return 'the arc on the other side of a line than the side point'
        else:
            d = math.hypot(cx - v[0], cy - v[1])
            if min(abs(d - (v[2] + r)), abs(d - (v[2] - r)), abs(d - (r - v[2]))) > slack:
                return 'centre %r from an arc centre, radii %r and %r' % (d, v[2], r)
            s = math.hypot(side[0] - v[0], side[1] - v[1]) - v[2]
            inside = abs(d - (v[2] - r)) <= slack
            if abs(s) > slack and not inside == (s < 0) and abs(d - v[2]) > slack:
                return 'the arc on the other side of an arc than the side point'
    return None


if __name__ == '__main__':
    if sys.argv[1] == '--check':
        fault = check(sys.argv[2], sys.argv[3], sys.argv[4])
        if fault:
            print(fault)
            sys.exit(1)
    else:
        generate(sys.argv[1])
