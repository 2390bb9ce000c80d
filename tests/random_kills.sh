#!/usr/bin/env bash
# Kills the tool with SIGKILL at random moments of runs on a large exchange
# file and counts what the file held afterwards: the host's bytes, the whole
# outcome, or an empty or cut file. Files the killed runs left beside it are
# counted and removed. For a person to run, not part of CI:
#   tests/random_kills.sh FILLET [RUNS [MEGABYTES [rename|in-place]]]
# rename (the default): the exchange file is replaced by a new file, and
# any empty or cut file is a fault. in-place: the directory refuses new
# files (as root the tool runs as the user nobody), so the file is rewritten
# where it is; there a kill between the cut and the end of the write may
# leave it empty, and only a cut file is a fault. SIGNAL=TERM (or HUP, INT,
# QUIT) sends that signal instead of KILL.
# Exit status 1 when any run left a file that its mode does not allow.
set -euo pipefail
tool=$(realpath "$1")
runs=${2:-200}
megabytes=${3:-200}
mode=${4:-rename}
signal=${SIGNAL:-KILL}
case "$mode" in
  rename | in-place) ;;
  *) echo "mode: rename or in-place, not $mode" >&2; exit 2 ;;
esac

work=$(mktemp -d /tmp/fillet-kills.XXXXXX)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
mkdir "$work/run"
run_as=()
if [ "$mode" = in-place ]; then
  chmod 755 "$work"
  if [ "$(id -u)" = 0 ]; then
    run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  fi
fi

# A fresh exchange file in the run directory, nothing beside it; in place,
# writable by all in a directory that the tool's user cannot write.
lay_out() {
  chmod u+w "$work/run"
  rm -f "$work/run/"*
  cp "$work/input" "$work/run/jwc_temp.txt"
  if [ "$mode" = in-place ]; then
    chmod 666 "$work/run/jwc_temp.txt"
    chmod 555 "$work/run"
  fi
}

# The corner and then comment lines that the reader has to get through.
{
  printf 'hn 0 0 3 4\r\n0 0 10 0\r\n0 0 0 10\r\n'
  yes 'rem a comment line that only makes the file long' | head -c $((megabytes << 20)) || true
} >"$work/input"

# Runs to their end give the outcome and the time a run takes (the second,
# with the input in the page cache as in the kills below).
for _ in 1 2; do
  lay_out
  start=$(date +%s%N)
  "${run_as[@]}" "$tool" "/P$work/run/"
  full_us=$((($(date +%s%N) - start) / 1000))
done
cp "$work/run/jwc_temp.txt" "$work/outcome"
echo "one run ($mode) on $megabytes MB: $((full_us / 1000)) ms; outcome $(head -c 40 "$work/outcome" | tr -d '\r\n')..."
if cmp -s "$work/outcome" "$work/input"; then
  echo "the run left the exchange file as it was: nothing to count" >&2
  exit 2
fi

old=0 whole=0 empty=0 cut=0 left=0
for ((i = 0; i < runs; i++)); do
  lay_out
  # Up to 1.2 times a whole run, so some kills come after it has ended.
  delay_us=$(((RANDOM * 32768 + RANDOM) % (full_us * 12 / 10 + 1)))
  "${run_as[@]}" "$tool" "/P$work/run/" &
  pid=$!
  sleep "$(printf '%d.%06d' $((delay_us / 1000000)) $((delay_us % 1000000)))"
  kill -"$signal" "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  file="$work/run/jwc_temp.txt"
  if [ ! -e "$file" ]; then
    cut=$((cut + 1)); echo "run $i (kill after ${delay_us} us): the exchange file is gone"
  elif cmp -s "$file" "$work/input"; then
    old=$((old + 1))
  elif cmp -s "$file" "$work/outcome"; then
    whole=$((whole + 1))
  elif [ ! -s "$file" ]; then
    empty=$((empty + 1)); echo "run $i (kill after ${delay_us} us): empty"
  else
    cut=$((cut + 1)); echo "run $i (kill after ${delay_us} us): cut, $(stat -c %s "$file") bytes"
  fi
  left=$((left + $(find "$work/run" -mindepth 1 ! -name jwc_temp.txt | wc -l)))
done
echo "$runs kills (SIG$signal, $mode): $old host's bytes, $whole whole outcome, $empty empty, $cut cut or gone;" \
     "$left files left beside it"
if [ "$mode" = in-place ]; then
  [ "$cut" -eq 0 ]
else
  [ $((empty + cut)) -eq 0 ]
fi
