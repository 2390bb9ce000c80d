#!/usr/bin/env bash
# Measures a run of the tool against the least a run must do, and prints
# three tables:
#   1. the typical run: instructions (callgrind) and wall time (hyperfine,
#      median of 300 runs) of fillet and of the static C baseline in bench/;
#   2. reading at scale: exchange files of 10^3, 10^5 and 10^6 line records,
#      instructions per input byte, time per MB against wc -l, peak memory;
#   3. the three constructions in-process (Google Benchmark), ns per fillet.
# Usage: bench/run.sh            (installs valgrind, hyperfine and GNU time if missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${BENCH_DIR:-$root/build-bench}

need=()
for p in valgrind hyperfine time libbenchmark-dev cmake g++; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null
fi

cmake -S "$root" -B "$out" -DFILLET_BENCH=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j"$(nproc)" >/dev/null
gcc -O2 -static "$root/bench/baseline.c" -o "$out/baseline"
tool=$out/fillet
base=$out/baseline

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run"

# Instructions of one run on a fresh copy of the input (the run rewrites it).
instructions() {
  local input=$1 prog=$2
  cp "$input" "$work/run/jwc_temp.txt"
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$prog" "/P$work/run/" 2>&1 |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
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
  cp "$input" "$work/run/jwc_temp.txt"
  /usr/bin/time -f %M "$prog" "/P$work/run/" 2>&1 >/dev/null | tail -n 1
}
ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }

printf 'machine: %s cores; %s\n\n' "$(nproc)" "$(uname -m)"

typical=$root/examples/line_line.txt
echo "1. typical run (examples/line_line.txt: two lines, radius 5)"
ti=$(instructions "$typical" "$tool")
bi=$(instructions "$typical" "$base")
tt=$(median_time "$typical" 300 "$tool /P$work/run/")
bt=$(median_time "$typical" 300 "$base /P$work/run/")
printf '   %-14s %14s %14s %8s\n' "" fillet baseline ratio
printf '   %-14s %14s %14s %8s\n' instructions "$ti" "$bi" "$(ratio "$ti" "$bi")"
printf '   %-14s %12.1fus %12.1fus %8s\n' "wall, median" "$(python3 -c "print($tt*1e6)")" \
  "$(python3 -c "print($bt*1e6)")" "$(ratio "$tt" "$bt")"
typical_peak=$(peak_kib "$typical" "$tool")
echo

echo "2. reading at scale (status 4: too many lines)"
printf '   %-9s %9s %10s %10s %12s %12s %8s %10s\n' records bytes "instr/B" "base i/B" "ms/MB" "wc -l ms/MB" ratio "peak KiB"
for n in 1000 100000 1000000; do
  f=$work/lines-$n.txt
  python3 - "$f" "$n" <<'PY'
import sys
path, n = sys.argv[1], int(sys.argv[2])
with open(path, 'wb') as f:
    f.write(b'hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0\r\nhn 0 0 3 4\r\n')
    f.write(b'12.5 -3.25 100.125 7.5\r\n' * n)
PY
  bytes=$(stat -c %s "$f")
  fi_=$(instructions "$f" "$tool")
  bi_=$(instructions "$f" "$base")
  runs=$([ "$n" -ge 1000000 ] && echo 20 || echo 100)
  ft=$(median_time "$f" "$runs" "$tool /P$work/run/")
  wt=$(median_time "$f" "$runs" "wc -l $f")
  mb=$(python3 -c "print($bytes/1048576)")
  printf '   %-9s %9s %10s %10s %12s %12s %8s %10s\n' "$n" "$bytes" \
    "$(ratio "$fi_" "$bytes")" "$(ratio "$bi_" "$bytes")" \
    "$(python3 -c "print(f'{$ft*1e3/$mb:.2f}')")" "$(python3 -c "print(f'{$wt*1e3/$mb:.2f}')")" \
    "$(ratio "$ft" "$wt")" "$(peak_kib "$f" "$tool")"
done
echo "   peak KiB of the typical run: $typical_peak"
echo

echo "3. constructions in-process (ns per fillet)"
"$out/constructions_bench" --benchmark_min_time=0.5 2>/dev/null | sed -n '/^Line\|^Arc/s/^/   /p'
