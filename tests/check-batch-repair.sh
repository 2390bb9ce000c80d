#!/usr/bin/env bash
# The fillet.bat of the ZIP after the edits a drafter makes by mistake, run
# by Wine's cmd as the CAD program runs it:
# - a comment line of 30 characters added after line 1 shifts line 8 into
#   line 9: the run answers that the radius is not valid, "fillet.bat /R5"
#   (the read-mes' advice) writes 5 into the shifted-in comment, changing no
#   other byte, and every later run uses 5;
# - a short line added directly above line 9 leaves no radius field: the run
#   uses the radius 5.0 of a run without one, and a /R is used once and not
#   kept.
#   tests/check-batch-repair.sh ZIP
# Run by tests/run-windows-tests.sh inside each of its prefixes (WINEPREFIX,
# WINEARCH and WINEDEBUG set): the ANSI code page 932, then an
# English one (1252), so that cmd reads the file's Japanese comments under both.
set -euo pipefail
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$(cd "$(dirname "$0")/.." && pwd)
. "$src/tests/wine-prefix.sh"
: "${WINEPREFIX:?run from tests/run-windows-tests.sh, which sets up the Wine prefix}"
: "${WINEARCH:?run from tests/run-windows-tests.sh, which sets up the Wine prefix}"

work=$(mktemp -d /tmp/fillet-repair.XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "$WINEARCH, $where: $*" >&2
  exit 1
}
where="setup"

winpath() { local p=${1//\//\\}; echo "Z:$p"; }
# The records the tool writes into the line-line example.
arc() {
  printf 'ci %s %s %s 1.800000e+02 2.700000e+02 1.000000e+00 0.000000e+00\r\nhr\r\n' "$1" "$1" "$1"
}
radius_not_valid() { printf 'heｺｰﾅR の値が正しくありません。\r\n' | iconv -f UTF-8 -t CP932; }

# run_batch TOOLS_DIR [arguments]: TOOLS_DIR's fillet.bat run by cmd in the
# folder of a fresh copy of the line-line example, as the CAD program does.
run_batch() {
  local tools=$1 rc=0
  shift
  rm -rf "$work/drawing" && mkdir "$work/drawing"
  cp "$src/examples/line_line.txt" "$work/drawing/jwc_temp.txt"
  (cd "$work/drawing" && wine cmd /c "$(winpath "$tools")\\fillet.bat" "$@" </dev/null >"$work/cmd.log" 2>&1) || rc=$?
  [ "$rc" = 0 ] || { cat -v "$work/cmd.log" >&2; fail "fillet.bat $* under cmd: exit status $rc"; }
}
# expect WHAT FILE_WITH_THE_RECORDS: the exchange file of the last run.
expect() {
  cmp -s "$work/drawing/jwc_temp.txt" "$2" && return
  echo "expected:" >&2; cat -v "$2" >&2
  echo "jwc_temp.txt:" >&2; cat -v "$work/drawing/jwc_temp.txt" >&2
  echo "cmd:" >&2; cat -v "$work/cmd.log" >&2
  fail "$1"
}
# unpack DIR: the ZIP unpacked into the empty folder DIR.
unpack() {
  rm -rf "$1" && mkdir -p "$1"
  unzip -q "$zip" -d "$1"
}
# add_line FILE N TEXT: TEXT added as a line of its own after line N, with
# the file's CR LF; every other byte stays.
add_line() {
  LC_ALL=C awk -v n="$2" -v text="$3" 'BEGIN { ORS = "" } { print $0 "\n" } NR == n { print text "\r\n" }' \
    "$1" >"$1.new"
  mv "$1.new" "$1"
}
# with_field FILE TEXT: FILE with the 7 characters 18 to 24 of its ninth line
# replaced by TEXT, on stdout.
with_field() {
  LC_ALL=C awk -v text="$2" 'BEGIN { ORS = "" }
    NR == 9 { $0 = substr($0, 1, 17) text substr($0, 25) } { print $0 "\n" }' "$1"
}

# Both edits, in the prefix the environment names.
check_edits() {
  local tools="$work/tools" bat="$work/tools/fillet.bat"

  where="code page $1, a 30-character line added after line 1"
  unpack "$tools"
  add_line "$bat" 1 "rem note added by the drafter."
  cp "$bat" "$work/edited.bat"
  run_batch "$tools";      expect "the shifted-in line 9 does not read as no number" <(radius_not_valid)
  run_batch "$tools" /R5;  expect "fillet.bat /R5 does not write the arc of radius 5" <(arc 5.000000e+00)
  cmp -s "$bat" <(with_field "$work/edited.bat" "5      ") ||
    fail "fillet.bat /R5 changed more than characters 18 to 24 of line 9"
  run_batch "$tools";      expect "the run after fillet.bat /R5 does not use 5" <(arc 5.000000e+00)
  echo "$WINEARCH, code page $1: a line added after line 1: message 7, fillet.bat /R5 repairs it, 5 is used"

  where="code page $1, a short line added directly above line 9"
  unpack "$tools"
  add_line "$bat" 8 "rem note"
  cp "$bat" "$work/edited.bat"
  run_batch "$tools";        expect "a run without a radius field does not use 5.0" <(arc 5.000000e+00)
  run_batch "$tools" /R7.5;  expect "/R7.5 is not used" <(arc 7.500000e+00)
  cmp -s "$bat" "$work/edited.bat" || fail "/R7.5 changed fillet.bat, whose ninth line is too short"
  run_batch "$tools";        expect "the run after /R7.5 does not use 5.0 again" <(arc 5.000000e+00)
  echo "$WINEARCH, code page $1: a short line added above line 9: radius 5.0, /R7.5 used once, not kept"
}

acp=$(ansi_code_page)
case "$acp" in
  932 | 1252) check_edits "$acp" ;;
  *) fail "the prefix given has the ANSI code page '$acp', not 932 or 1252" ;;
esac
