#!/usr/bin/python3
"""tools/number_cases.py: writes tests/data/number_cases.h, decimal numbers
that are hard to round, each with the bits of its correctly rounded double
(to nearest, ties to even), for the number rule's test.

    /usr/bin/python3 tools/number_cases.py > tests/data/number_cases.h
    /usr/bin/python3 tools/number_cases.py --check tests/data/number_cases.h

Each text is read as an exact fraction and rounded here in integer
arithmetic; where the result is finite, Python's float() of the fraction
(exact integer division, also correctly rounded) must agree. Nothing is
taken from a C runtime. The random cases come from a fixed seed, so the
file is the same on every run.
"""
import random
import re
import struct
from fractions import Fraction as Q
from generated_text import write_or_check

NUMBER = re.compile(r"([+-]?)(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?\Z")
INFINITY_BITS = 0x7FF << 52


def exact(text):
    """The sign and exact magnitude of a number of the grammar."""
    m = NUMBER.match(text)
    assert m and (m.group(2) or m.group(3)), text
    whole, fraction = m.group(2), m.group(3) or ""
    digits = int(whole + fraction or "0")
    if digits == 0:  # any exponent
        return m.group(1) == "-", Q(0)
    return m.group(1) == "-", Q(digits) * Q(10) ** (int(m.group(4) or 0) - len(fraction))


def nearest(v):
    """The bits of the double nearest the non-negative fraction v."""
    if v == 0:
        return 0
    e = v.numerator.bit_length() - v.denominator.bit_length() - 53
    while v / Q(2) ** e >= 2**53:
        e += 1
    while v / Q(2) ** e < 2**52:
        e -= 1
    e = max(e, -1074)
    q = v / Q(2) ** e
    m = q.numerator // q.denominator
    rest = q - m
    if rest > Q(1, 2) or (rest == Q(1, 2) and m % 2 == 1):
        m += 1
    if m == 2**53:
        m, e = 2**52, e + 1
    if e > 971:
        return INFINITY_BITS
    if m < 2**52:  # subnormal
        assert e == -1074
        return m
    return ((e + 1075) << 52) | (m - 2**52)


def bits_of(text):
    negative, v = exact(text)
    bits = nearest(v)
    if bits != INFINITY_BITS:
        assert struct.unpack("<Q", struct.pack("<d", float(v)))[0] == bits, text
    return bits | (1 << 63 if negative else 0)


# The rule over any text: C white space, then the number, if any, at its
# start; "inf", "nan" and hexadecimal are none (of "0x1" only the 0).
RULE = re.compile(r"[ \t\n\v\f\r]*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)")


def read(text):
    """The bits of the number the rule reads at the start of text, and the
    characters it takes (0 and 0 where there is none)."""
    m = RULE.match(text)
    if not m:
        return 0, 0
    return bits_of(m.group(1)), m.end()


def value(bits):
    """The exact value of a finite positive double's bits."""
    biased, fraction = bits >> 52, bits & (2**52 - 1)
    if biased == 0:
        return Q(fraction) * Q(2) ** -1074
    return Q(fraction + 2**52) * Q(2) ** (biased - 1075)


def halfway_above(bits):
    """The point halfway between a finite positive double and the next."""
    return (value(bits) + value(bits + 1)) / 2 if bits + 1 != INFINITY_BITS else Q(2**1024 - 2**970)


def decimal(v, point=None):
    """The exact decimal text of a fraction whose denominator is a power of
    two: digits and an exponent, or, with point, a plain decimal fraction."""
    k = 0
    while (v * 10**k).denominator != 1:
        k += 1
    digits = str((v * 10**k).numerator)
    if point is None:
        return digits + ("e-%d" % k if k else "")
    if k == 0:
        return digits + "."
    digits = digits.rjust(k + 1, "0")
    return digits[:-k] + "." + digits[-k:]


def significant(v, n):
    """v written with its first n significant digits only (truncated)."""
    text = decimal(v)
    digits, _, exp = text.partition("e-")
    exp = -int(exp) if exp else 0
    keep = digits[:n]
    return "%s.%se%d" % (keep[0], keep[1:], exp + len(digits) - 1)


MIN_SUBNORMAL_HALF = Q(2) ** -1075
DBL_MAX_HALF_ABOVE = Q(2**1024 - 2**970)

groups = []

groups.append(("The case that Win32's from_chars rounded wrongly; ties at 2^53", [
    "7850327152.630132e19",
    "9007199254740993",
    "9007199254740995",
    "9007199254740993.000000000000000000001",
    "9007199254740992.999999999999999999999",
    "9007199254740993." + "0" * 900,
    "9007199254740993." + "0" * 900 + "1",
    "0.9007199254740993e16",
]))

groups.append(("Near the largest double: the halfway point above it rounds to infinity", [
    "1.7976931348623157e308",
    "1.7976931348623158e308",
    "1.7976931348623159e308",
    decimal(DBL_MAX_HALF_ABOVE),
    str(DBL_MAX_HALF_ABOVE.numerator - 1),
    str(DBL_MAX_HALF_ABOVE.numerator - 1) + "." + "9" * 850,
    "0." + "0" * 400 + "17976931348623157e709",
    "1e308",
    "1e309",
    "-1e309",
    "1" + "0" * 400 + "e-92",
]))

groups.append(("Subnormals, the least subnormal and the rounding to 0 below it", [
    "4.9406564584124654e-324",
    "5e-324",
    "2.4703282292062328e-324",
    "2.4703282292062327e-324",
    decimal(MIN_SUBNORMAL_HALF),
    decimal(MIN_SUBNORMAL_HALF, point=True),
    decimal(MIN_SUBNORMAL_HALF, point=True) + "0" * 300 + "1",
    decimal(3 * MIN_SUBNORMAL_HALF),
    decimal(5 * MIN_SUBNORMAL_HALF),
    "1e-324",
    "-1e-400",
    "1e-310",
    "2.2250738585072011e-308",
    "2.2250738585072012e-308",
    "2.2250738585072014e-308",
    decimal((2**53 - 1) * MIN_SUBNORMAL_HALF),
    decimal((2**53 - 1) * MIN_SUBNORMAL_HALF, point=True) + "0" * 200 + "1",
    "0." + "0" * 307 + "22250738585072011360574097967091319759348195463516456480234261098e0",
]))

# Around powers of two, where the spacing below is half the spacing above
# (but for 2^-1022, whose neighbour below is the largest subnormal): the
# number 2^k - d x spacing below, and 2^k + d x spacing above.
powers = []
for k in (-1022, -1021, -1000, -1, 0, 60, 75, 1023):
    p = Q(2) ** k
    below = Q(2) ** -1074 if k == -1022 else p / 2**53
    for d in (Q(1, 4), Q(3, 8), Q(1, 2), Q(5, 8), Q(3, 4)):
        powers += [decimal(p - d * below), decimal(p + d * 2 * below if k > -1022 else p + d * below)]
groups.append(("Next to powers of two, below and above", powers))

# Where the rule and fast_float's from_chars part: the sign and the white
# space are the rule's; "inf", "nan", "infinity" and hexadecimal are no
# numbers; beyond the range of double infinity and below it 0, whatever the
# conversion's error code says; an exponent without digits is no part.
groups.append(("The rule's own: sign, white space, words, hexadecimal, out of range", [
    "+7e-1",
    "+.5",
    " \t\n\v\f\r-12.5",
    "\t+3",
    "inf",
    "-inf",
    "+inf",
    "infinity",
    "nan",
    "-nan",
    "+nan(1)",
    "0x1p3",
    "0X10",
    "-0x8",
    "1e999",
    "-1e999",
    "1e-400",
    "1e",
    "2.5E+",
    "1e400x",
]))

groups.append(("Zeros and signs", [
    "-0",
    "-0.0e10",
    "0e999999999999999999",
    "+0." + "0" * 1000,
    "-" + "0" * 500 + "." + "0" * 500 + "1e501",
    "+1.5",
]))

rnd = random.Random(20261220)

# Halfway points of doubles from 10^18 to 10^25: integers of 19 to 25 digits,
# exact (a tie), one below and one above.
wide = []
for _ in range(12):
    bits = nearest(Q(rnd.randint(10**18, 10**25)))
    h = halfway_above(bits)
    wide += [str(h.numerator), str(h.numerator - 1), str(h.numerator + 1)]
groups.append(("Halfway points with 19 to 25 digit mantissas, and their neighbours", wide))

# Random 19 to 25 digit mantissas with a point somewhere and any exponent.
plain = []
for _ in range(40):
    n = rnd.randint(19, 25)
    digits = str(rnd.randint(10 ** (n - 1), 10**n - 1))
    point = rnd.randint(0, n)
    plain.append("%s.%se%d" % (digits[:point], digits[point:], rnd.randint(-330, 310)))
groups.append(("19 to 25 digit mantissas over the whole exponent range", plain))

# Halfway points over the whole range, exact, and cut to 17, 20 and 25
# significant digits (which falls on one side or the other).
halves = []
for _ in range(16):
    biased = rnd.choice([0, 1, 2, rnd.randint(1, 2046), rnd.randint(1, 2046), 2045, 2046])
    bits = (biased << 52) | rnd.getrandbits(52)
    h = halfway_above(bits)
    halves.append(decimal(h))
    halves += [significant(h, n) for n in (17, 20, 25)]
groups.append(("Halfway points over the whole range, exact and cut short", halves))


def literal(text):
    """A C++ string literal, in pieces of at most 96 characters."""
    escapes = {"\t": "\\t", "\n": "\\n", "\v": "\\v", "\f": "\\f", "\r": "\\r"}
    pieces = [text[i:i + 96] for i in range(0, len(text), 96)] or [""]
    return "\n         ".join('"%s"' % "".join(escapes.get(c, c) for c in p) for p in pieces)


lines = [
    "// tests/data/number_cases.h: generated by tools/number_cases.py; do not",
    "// edit. Decimal numbers hard to round, with the bits of the double nearest",
    "// each (ties to even), computed in exact rational arithmetic.",
    "#pragma once",
    "",
    "#include <cstddef>",
    "#include <cstdint>",
    "",
    "namespace number_cases {",
    "",
    "struct HardNumber {",
    "    const char* text;",
    "    std::uint64_t bits;",
    "    std::size_t used;  // characters taken by the number; 0 when there is none",
    "};",
    "",
    "constexpr HardNumber hardNumbers[] = {",
]
for title, texts in groups:
    lines.append("    // " + title + ".")
    for t in texts:
        bits, used = read(t)
        lines.append("    {%s,\n     0x%016xull, %d}," % (literal(t), bits, used))
lines += ["};", "", "}  // namespace number_cases"]
text = "\n".join(lines) + "\n"

write_or_check(text, "ascii", __doc__)
