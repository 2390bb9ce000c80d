#!/usr/bin/env bash
# Measures what a run of the tool costs against the least a run must do
# (bench/baseline.c), and prints each figure beside its goal:
#   1. the typical run (hs of sixteen 1s, lg0, hn 0 0 3 4, the lines 0 0 10 0
#      and 0 0 0 10, CR LF): instructions of fillet and of the baseline under
#      callgrind, with an empty environment (env -i, absolute paths, since
#      static glibc's start-up pays for every variable, in both programs
#      alike) and with this shell's environment; wall time, median of 300;
#      then the files of bench/host, written as a host writes a drawing
#      (tools/host_files.py made them): each answer checked to be the arc,
#      its instructions with an empty environment beside the baseline's on
#      the same file, the worst and the median ratio, and its peak memory;
#   2. reading: for each record shape, a file of those first three records
#      and 10^6 records of the shape; instructions per byte =
#      (instructions on the file - instructions of the typical run) / bytes,
#      and the peak memory of the run;
#   3. the three constructions in-process (Google Benchmark), ns per fillet;
#   4. read_number in-process, instructions per number (callgrind, inclusive)
#      over 10^4 numbers of each shape (bench/number_bench.cpp);
#   5. the portable math: instructions per call under callgrind over 10^5
#      calls (bench/portable_math_calls.cpp), beside the C library's; the
#      sine and cosine of one angle, and with its tangent, as one call each.
# Needs valgrind, hyperfine, GNU time, Google Benchmark (libbenchmark-dev),
# cmake, g++ and python3: as root it installs those missing with apt-get.
# Usage: bench/run.sh [SECTION...]: the sections given by their numbers (4:
# read_number alone), all five when none is given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${BENCH_DIR:-$root/build-bench}
sections=" ${*:-1 2 3 4 5} "
want() { [[ $sections == *" $1 "* ]]; }
targets=()
want 1 || want 2 && targets+=(fillet)
want 3 && targets+=(constructions_bench)
want 4 && targets+=(number_bench)
want 5 && targets+=(portable_math_calls)

need=()
for p in valgrind hyperfine time libbenchmark-dev cmake g++ python3; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null
fi

cmake -S "$root" -B "$out" -DFILLET_BENCH=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j"$(nproc)" --target "${targets[@]}" >/dev/null
if want 1 || want 2; then gcc -O2 -static "$root/bench/baseline.c" -o "$out/baseline"; fi
tool=$out/fillet
base=$out/baseline
valgrind=$(command -v valgrind)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run"

# Instructions of one run on a fresh copy of the input (the run rewrites it).
# "empty": no environment variable at all; "full": this shell's environment.
# Further arguments go to the program after /P.
instructions() {
  local input=$1 prog=$2 env=$3
  shift 3
  cp "$input" "$work/run/jwc_temp.txt"
  if [ "$env" = empty ]; then
    env -i "$valgrind" --tool=callgrind --callgrind-out-file=/dev/null "$prog" "/P$work/run/" "$@" 2>&1
  else
    "$valgrind" --tool=callgrind --callgrind-out-file=/dev/null "$prog" "/P$work/run/" "$@" 2>&1
  fi | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# Median wall time in seconds over N runs, each on a fresh copy.
median_time() {
  local input=$1 runs=$2
  shift 2
  hyperfine -N --style none --runs "$runs" --warmup 5 --prepare "cp $input $work/run/jwc_temp.txt" \
    --export-json "$work/t.json" "$*" >/dev/null 2>&1
  python3 -c "import json;print(json.load(open('$work/t.json'))['results'][0]['median'])"
}
peak_kib() {
  local input=$1 prog=$2
  shift 2
  cp "$input" "$work/run/jwc_temp.txt"
  /usr/bin/time -f %M "$prog" "/P$work/run/" "$@" 2>&1 >/dev/null | tail -n 1
}
calc() { python3 -c "print(f'{$1:.2f}')"; }
verdict() { python3 -c "print('within' if $1 else 'SHORT')"; }

# The exchange files of sections 1 and 2: the typical run, and 10^6 records
# of each shape after its first three records.
if want 1 || want 2; then
python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
head = b'hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0\r\nhn 0 0 3 4\r\n'
with open(f'{work}/typical.txt', 'wb') as f:
    f.write(head + b'0 0 10 0\r\n0 0 0 10\r\n')
n = 10 ** 6
rnd = random.Random(15)
shapes = {
    'records': lambda: ('%.6f %.6f %.6f %.6f\r\n' % tuple(rnd.uniform(-1e4, 1e4) for _ in range(4))).encode(),
    'short': lambda: b'1 1 2 2\r\n',
    'cr': lambda: b'1.5 2\r5 3.25 4\r\n',
    'hs': lambda: b'hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\n',
}
for name, record in shapes.items():
    with open(f'{work}/{name}.txt', 'wb') as f:
        f.write(head + b''.join(record() for _ in range(n)))
PY
fi

printf 'machine: %s cores; %s; %s environment variables in this shell\n\n' "$(nproc)" "$(uname -m)" "$(env | wc -l)"

typical=$work/typical.txt
if want 1; then
echo "1. typical run (two lines, radius 5)"
ti=$(instructions "$typical" "$tool" empty)
bi=$(instructions "$typical" "$base" empty)
tf=$(instructions "$typical" "$tool" full)
bf=$(instructions "$typical" "$base" full)
tt=$(median_time "$typical" 300 "$tool /P$work/run/")
bt=$(median_time "$typical" 300 "$base /P$work/run/")
printf '   %-30s %10s %10s %8s %8s\n' "" fillet baseline ratio goal
printf '   %-30s %10s %10s %8s %8s  %s\n' "instructions, empty env" "$ti" "$bi" "$(calc "$ti / $bi")" "<= 1.35" \
  "$(verdict "$ti <= 1.35 * $bi")"
printf '   %-30s %10s %10s %8s %8s  %s\n' "instructions, this env" "$tf" "$bf" "$(calc "$tf / $bf")" "<= 1.35" \
  "$(verdict "$tf <= 1.35 * $bf")"
printf '   %-30s %8.1fus %8.1fus %8s\n' "wall, median of 300" "$(python3 -c "print($tt*1e6)")" \
  "$(python3 -c "print($bt*1e6)")" "$(calc "$tt / $bt")"
printf '   room under the goal, empty env: %s instructions\n' "$(python3 -c "print(int(1.35 * $bi) - $ti)")"
echo
echo "   as a host writes a drawing (bench/host, made by tools/host_files.py): sixteen varied scales, the"
echo "   group anywhere in 0 to f, 17 digits, %.15g, %.10f or %.3f, far from the origin, general arcs;"
echo "   each answer checked to be the arc; empty env; peak memory of each run"
printf '   %-26s %6s %10s %10s %6s %7s %7s %7s %9s\n' "" /R fillet baseline ratio goal "" room "peak KiB"
ratios=()
while read -r name r; do
  f=$root/bench/host/$name.txt
  cp "$f" "$work/run/jwc_temp.txt"
  "$tool" "/P$work/run/" "/R$r"
  if ! fault=$(python3 "$root/tools/host_files.py" --check "$f" "$work/run/jwc_temp.txt" "$r"); then
    echo "   $name: the answer is not the arc: $fault" >&2
    exit 1
  fi
  i=$(instructions "$f" "$tool" empty "/R$r")
  b=$(instructions "$f" "$base" empty "/R$r")
  peak=$(peak_kib "$f" "$tool" "/R$r")
  ratios+=("$(python3 -c "print($i / $b)") $name")
  printf '   %-26s %6s %10s %10s %6s %7s %7s %7s %9s  %s\n' "$name" "$r" "$i" "$b" "$(calc "$i / $b")" "<= 1.50" \
    "$(verdict "$i <= 1.5 * $b")" "$(python3 -c "print(int(1.5 * $b) - $i)")" "$peak" "$(verdict "$peak < 1024")"
done <"$root/bench/host/files.list"
printf '%s\n' "${ratios[@]}" | python3 -c "
import statistics, sys
runs = sorted((float(r), n) for r, n in (l.split() for l in sys.stdin))
worst, median = runs[-1], statistics.median(r for r, _ in runs)
print(f'   worst  {worst[1]:<26} {worst[0]:.3f}   goal <= 1.50  ' + ('within' if worst[0] <= 1.5 else 'SHORT'))
print(f'   median {len(runs)} runs{\"\":<18} {median:.3f}   goal <= 1.45  ' + ('within' if median <= 1.45 else 'SHORT'))
"
echo
fi

if want 2; then
echo "2. reading: 10^6 records after the typical run's first three; instructions per byte beyond the typical run"
printf '   %-8s %10s %14s %8s %8s %9s %10s %8s\n' shape bytes instructions "instr/B" goal "" "peak KiB" goal
[ -n "${ti:-}" ] || ti=$(instructions "$typical" "$tool" empty)
for shape in records short cr hs; do
  f=$work/$shape.txt
  bytes=$(stat -c %s "$f")
  i=$(instructions "$f" "$tool" empty)
  per=$(calc "($i - $ti) / $bytes")
  goal=$([ "$shape" = hs ] && echo 30 || echo 10)
  peak=$(peak_kib "$f" "$tool")
  printf '   %-8s %10s %14s %8s %8s %9s %10s %8s  %s\n' "$shape" "$bytes" "$i" "$per" "<= $goal" \
    "$(verdict "$per <= $goal")" "$peak" "< 1024" "$(verdict "$peak < 1024")"
done
echo "   peak KiB of the typical run: $(peak_kib "$typical" "$tool")"
echo
fi

if want 3; then
echo "3. constructions in-process (ns per fillet)"
"$out/constructions_bench" --benchmark_min_time=0.5 2>/dev/null | sed -n '/^Line\|^Arc/s/^/   /p'
echo
fi

if want 4; then
echo "4. read_number in-process: instructions per number, inclusive, over 10^4 of each shape"
printf '   %-34s %8s %8s\n' shape instr goal
for shape in int fixed6 digits17 digits40; do
  i=$("$valgrind" --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='read_number*' \
        "$out/number_bench" "$shape" 2>&1 | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  per=$(python3 -c "print(round($i / 10000))")
  case $shape in
    int) what="integers of up to 5 digits"; goal="" ;;
    fixed6) what="%.6f of +-10^4"; goal="" ;;
    digits17) what="17 significant digits (%.17g)"; goal=400 ;;
    digits40) what="40 significant digits"; goal=800 ;;
  esac
  if [ -n "$goal" ]; then
    printf '   %-34s %8s %8s  %s\n' "$what" "$per" "<= $goal" "$(verdict "$per <= $goal")"
  else
    printf '   %-34s %8s\n' "$what" "$per"
  fi
done

echo
fi
if want 5; then
echo "5. the portable math: instructions per call, 10^5 calls (loop and call subtracted), beside the C library's"
calls=$out/portable_math_calls
per_call() {
  "$valgrind" --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='*measured*' "$calls" "$1" 2>&1 |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
one=$(per_call none)
two=$(per_call none2)
printf '   %-11s %10s %10s %8s\n' function portable glibc goal
for f in sin cos tan acos atan2 hypot sin_cos sin_cos_tan; do
  loop=$one
  case $f in atan2 | hypot) loop=$two ;; esac
  p=$(calc "($(per_call "$f") - $loop) / 1e5")
  g=$(calc "($(per_call "libm-$f") - $loop) / 1e5")
  goal="<= 250"
  case $f in sin_cos) goal="(two)" ;; sin_cos_tan) goal="(three)" ;; esac
  printf '   %-11s %10s %10s %8s  %s\n' "$f" "$p" "$g" "$goal" \
    "$(case $f in sin_cos*) ;; *) verdict "$p <= 250" ;; esac)"
done
fi
