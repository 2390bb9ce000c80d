#!/usr/bin/env bash
# Measures what a run of the tool costs against the least a run must do
# (bench/baseline.c), and prints each figure beside its goal:
#   1. the typical run (hs of sixteen 1s, lg0, hn 0 0 3 4, the lines 0 0 10 0
#      and 0 0 0 10, CR LF): instructions of fillet and of the baseline under
#      callgrind, with an empty environment (env -i, absolute paths, since
#      static glibc's start-up pays for every variable, in both programs
#      alike) and with this shell's environment; wall time, median of 300;
#   2. reading: for each record shape, a file of those first three records
#      and 10^6 records of the shape; instructions per byte =
#      (instructions on the file - instructions of the typical run) / bytes,
#      and the peak memory of the run;
#   3. the three constructions in-process (Google Benchmark), ns per fillet;
#   4. read_number in-process, instructions per number (callgrind, inclusive)
#      over 10^4 numbers of each shape (bench/number_bench.cpp).
# Usage: bench/run.sh            (installs valgrind, hyperfine and GNU time if missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${BENCH_DIR:-$root/build-bench}

need=()
for p in valgrind hyperfine time libbenchmark-dev cmake g++ python3; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null
fi

cmake -S "$root" -B "$out" -DFILLET_BENCH=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j"$(nproc)" --target fillet constructions_bench number_bench >/dev/null
gcc -O2 -static "$root/bench/baseline.c" -o "$out/baseline"
tool=$out/fillet
base=$out/baseline
valgrind=$(command -v valgrind)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run"

# Instructions of one run on a fresh copy of the input (the run rewrites it).
# "empty": no environment variable at all; "full": this shell's environment.
instructions() {
  local input=$1 prog=$2 env=$3
  cp "$input" "$work/run/jwc_temp.txt"
  if [ "$env" = empty ]; then
    env -i "$valgrind" --tool=callgrind --callgrind-out-file=/dev/null "$prog" "/P$work/run/" 2>&1
  else
    "$valgrind" --tool=callgrind --callgrind-out-file=/dev/null "$prog" "/P$work/run/" 2>&1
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
  cp "$input" "$work/run/jwc_temp.txt"
  /usr/bin/time -f %M "$prog" "/P$work/run/" 2>&1 >/dev/null | tail -n 1
}
calc() { python3 -c "print(f'{$1:.2f}')"; }
verdict() { python3 -c "print('within' if $1 else 'SHORT')"; }

# The exchange files: the typical run, and 10^6 records of each shape after
# its first three records.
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

printf 'machine: %s cores; %s; %s environment variables in this shell\n\n' "$(nproc)" "$(uname -m)" "$(env | wc -l)"

typical=$work/typical.txt
echo "1. typical run (two lines, radius 5)"
ti=$(instructions "$typical" "$tool" empty)
bi=$(instructions "$typical" "$base" empty)
tf=$(instructions "$typical" "$tool" full)
bf=$(instructions "$typical" "$base" full)
tt=$(median_time "$typical" 300 "$tool /P$work/run/")
bt=$(median_time "$typical" 300 "$base /P$work/run/")
printf '   %-30s %10s %10s %8s %8s\n' "" fillet baseline ratio goal
printf '   %-30s %10s %10s %8s %8s  %s\n' "instructions, empty env" "$ti" "$bi" "$(calc "$ti / $bi")" "<= 1.50" \
  "$(verdict "$ti <= 1.5 * $bi")"
printf '   %-30s %10s %10s %8s %8s  %s\n' "instructions, this env" "$tf" "$bf" "$(calc "$tf / $bf")" "<= 1.50" \
  "$(verdict "$tf <= 1.5 * $bf")"
printf '   %-30s %8.1fus %8.1fus %8s\n' "wall, median of 300" "$(python3 -c "print($tt*1e6)")" \
  "$(python3 -c "print($bt*1e6)")" "$(calc "$tt / $bt")"
echo "   (the goal includes the correctly rounded math, up to 3,000 instructions of the fillet figure)"
printf '   room under the goal, empty env: %s instructions\n' "$(python3 -c "print(int(1.5 * $bi) - $ti)")"
echo

echo "2. reading: 10^6 records after the typical run's first three; instructions per byte beyond the typical run"
printf '   %-8s %10s %14s %8s %8s %9s %10s %8s\n' shape bytes instructions "instr/B" goal "" "peak KiB" goal
for shape in records short cr hs; do
  f=$work/$shape.txt
  bytes=$(stat -c %s "$f")
  i=$(instructions "$f" "$tool" empty)
  per=$(calc "($i - $ti) / $bytes")
  goal=$([ "$shape" = hs ] && echo 30 || echo 10)
  peak=$(peak_kib "$f" "$tool")
  printf '   %-8s %10s %14s %8s %8s %9s %10s %8s  %s\n' "$shape" "$bytes" "$i" "$per" "<= $goal" \
    "$(verdict "$per <= $goal")" "$peak" "< 2048" "$(verdict "$peak < 2048")"
done
echo "   peak KiB of the typical run: $(peak_kib "$typical" "$tool")"
echo

echo "3. constructions in-process (ns per fillet)"
"$out/constructions_bench" --benchmark_min_time=0.5 2>/dev/null | sed -n '/^Line\|^Arc/s/^/   /p'
echo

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
