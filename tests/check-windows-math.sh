#!/usr/bin/env bash
# Checks Windows executables for mathematics the program does not compute
# itself: fails if one imports a mathematical function from a C runtime DLL
# (msvcrt, ucrtbase, api-ms-win-crt-*) or contains an x87 transcendental
# instruction (fsin, fcos, fsincos, fptan, fpatan, f2xm1, fyl2x, fyl2xp1),
# whose results differ between processors and runtimes.
#   tests/check-windows-math.sh EXE...
# Works for 64-bit and 32-bit executables (the objdump of the matching
# MinGW binutils is used when installed).
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 EXE..." >&2; exit 2; }

math_names='^_?(CI)?(a?sin|a?cos|a?tan|atan2|a?sinh|a?cosh|a?tanh|hypot|cabs|sqrt|cbrt|exp|exp2|expm1|log|log10|log2|log1p|logb|pow|fmod|remainder|remquo|floor|ceil|round|lround|llround|trunc|rint|lrint|llrint|nearbyint|ldexp|frexp|modf|scalbn|ilogb|fma|fdim|fmax|fmin|fabs|copysign|nextafter|erf|erfc|lgamma|tgamma)[fl]?$'
x87='\s(fsin|fcos|fsincos|fptan|fpatan|f2xm1|fyl2x|fyl2xp1)\b'

failed=0
for exe in "$@"; do
  format=$(x86_64-w64-mingw32-objdump -f "$exe" | sed -n 's/.*file format //p')
  objdump=x86_64-w64-mingw32-objdump
  if [ "$format" = pei-i386 ] && command -v i686-w64-mingw32-objdump >/dev/null; then
    objdump=i686-w64-mingw32-objdump
  fi
  # Every function imported by name, "DLL FUNCTION" (it fails on a table it cannot read).
  imports=$("$(dirname "$0")/windows-imports.sh" "$objdump" "$exe")
  imported=$(echo "$imports" | awk '$1 ~ /^(MSVCR|UCRTBASE|API-MS-WIN-CRT)/ { print $2 }' | grep -E "$math_names" || true)
  instructions=$("$objdump" -d "$exe" | grep -E "$x87" || true)
  name=$(basename "$exe")
  if [ -n "$imported" ]; then
    echo "$name ($format) imports mathematics from the C runtime: $(echo $imported)" >&2
    failed=1
  fi
  if [ -n "$instructions" ]; then
    echo "$name ($format) contains x87 transcendental instructions:" >&2
    echo "$instructions" | head -n 5 >&2
    failed=1
  fi
  if [ -z "$imported" ] && [ -z "$instructions" ]; then
    echo "$name ($format): its sines, roots and the like are all its own"
  fi
done
exit $failed
