"""tools/exact_plane.py: the plane's vectors at mpmath's precision, shared by
the generators of the judged-corner tables (tools/drawn_corners.py and
tools/fitting_radii.py). A vector is a pair of mpf; angles are degrees."""
from mpmath import mp


def cos(x):
    """The double nearest the cosine of the double x, the same on every machine."""
    return float(mp.cos(x))


def sin(x):
    return float(mp.sin(x))


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1])


def scale(k, a):
    return (k * a[0], k * a[1])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1]


def cross(a, b):
    return a[0] * b[1] - a[1] * b[0]


def norm(a):
    return mp.sqrt(dot(a, a))


def unit(a):
    return scale(1 / norm(a), a)


def degrees(a):
    """The direction of a, in [0, 360)."""
    d = mp.degrees(mp.atan2(a[1], a[0]))
    return d + 360 if d < 0 else d


def ccw(frm, to):
    """Degrees on the counter-clockwise turn from frm to to, in [0, 360)."""
    return (to - frm) % 360
