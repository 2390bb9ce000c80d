#!/usr/bin/env bash
# The fillet.bat of the ZIP after the edits a drafter makes by mistake, run
# by Wine's cmd as the CAD program runs it, from folders whose names hold a
# space and Japanese characters. Each edit on a fresh copy:
# - line 3 deleted, a 30-character comment added after line 1, or a short
#   comment (rem note) added after line 8: a comment now stands in line 9.
#   A run answers that the radius is not valid; fillet.bat /R7.5 draws the
#   arc of 7.5 and changes no byte of the file; the next run answers the
#   same again. After the read-mes' repair (the added line removed, the
#   deleted one put back) and fillet.bat /R7.5, the next run draws 7.5.
# - the radius typed in full-width digits (１２．５): a run answers that the
#   radius is not valid; fillet.bat /R7.5 draws 7.5 and stores it in
#   characters 18 to 24 of line 9 and nowhere else; the next run draws 7.5.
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
# 表 is 0x95 0x5C in code page 932: a byte of the folder's name that is no separator.
tools="$work/道具 表"
drawing="$work/図面 フォルダー"
bat="$tools/fillet.bat"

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

# run_batch [arguments]: the tools' fillet.bat run by cmd in the drawing's
# folder on a fresh copy of the line-line example, as the CAD program does.
run_batch() {
  local rc=0
  rm -rf "$drawing" && mkdir "$drawing"
  cp "$src/examples/line_line.txt" "$drawing/jwc_temp.txt"
  (cd "$drawing" && wine cmd /c "$(winpath "$tools")\\fillet.bat" "$@" </dev/null >"$work/cmd.log" 2>&1) || rc=$?
  [ "$rc" = 0 ] || { cat -v "$work/cmd.log" >&2; fail "fillet.bat $* under cmd: exit status $rc"; }
}
# expect WHAT FILE_WITH_THE_RECORDS: the exchange file of the last run.
expect() {
  cmp -s "$drawing/jwc_temp.txt" "$2" && return
  echo "expected:" >&2; cat -v "$2" >&2
  echo "jwc_temp.txt:" >&2; cat -v "$drawing/jwc_temp.txt" >&2
  echo "cmd:" >&2; cat -v "$work/cmd.log" >&2
  fail "$1"
}
# same_bat WHAT FILE: fillet.bat holds the bytes of FILE.
same_bat() {
  cmp -s "$bat" "$2" && return
  echo "fillet.bat:" >&2; cat -v "$bat" >&2
  fail "$1"
}
# unpack: the ZIP unpacked into the empty tools folder; the shipped
# fillet.bat kept aside.
unpack() {
  rm -rf "$tools" && mkdir -p "$tools"
  unzip -q "$zip" -d "$tools"
  cp "$bat" "$work/shipped.bat"
}
# add_line FILE N TEXT: TEXT added as a line of its own after line N, with
# the file's CR LF; every other byte stays.
add_line() {
  LC_ALL=C awk -v n="$2" -v text="$3" 'BEGIN { ORS = "" } { print $0 "\n" } NR == n { print text "\r\n" }' \
    "$1" >"$1.new"
  mv "$1.new" "$1"
}
# delete_line FILE N: line N removed; every other byte stays.
delete_line() {
  LC_ALL=C awk -v n="$2" 'BEGIN { ORS = "" } NR != n { print $0 "\n" }' "$1" >"$1.new"
  mv "$1.new" "$1"
}
# restore_line FILE N ORIGINAL: line N of ORIGINAL put back before line N.
restore_line() {
  add_line "$1" $(($2 - 1)) "$(LC_ALL=C sed -n "${2}s/\r\$//p" "$3")"
}
# with_field FILE TEXT: FILE with characters 18 to 24 of its ninth line
# replaced by TEXT (as many characters as it has), on stdout.
with_field() {
  LC_ALL=C awk -v text="$2" 'BEGIN { ORS = "" }
    NR == 9 { $0 = substr($0, 1, 17) text substr($0, 18 + length(text)) } { print $0 "\n" }' "$1"
}

# The edits and their repairs as the read-mes give them.
delete_line_3() { delete_line "$bat" 3; }
put_back_line_3() { restore_line "$bat" 3 "$work/shipped.bat"; }
add_after_line_1() { add_line "$bat" 1 "rem note added by the drafter."; }  # 30 characters
add_after_line_8() { add_line "$bat" 8 "rem note"; }
remove_line_2() { delete_line "$bat" 2; }
remove_line_9() { delete_line "$bat" 9; }

# edit_and_repair CODE_PAGE WHAT EDIT REPAIR: the sequence for a line added
# or deleted, made by the function EDIT and undone by the function REPAIR.
edit_and_repair() {
  where="code page $1, $2"
  unpack
  "$3"
  cp "$bat" "$work/edited.bat"
  run_batch;       expect "a run after the edit does not answer that the radius is not valid" <(radius_not_valid)
  run_batch /R7.5; expect "fillet.bat /R7.5 does not draw the arc of 7.5" <(arc 7.500000e+00)
  same_bat "fillet.bat /R7.5 changed fillet.bat, whose line 9 is a comment now" "$work/edited.bat"
  run_batch;       expect "the run after fillet.bat /R7.5 does not answer that the radius is not valid" <(radius_not_valid)
  "$4"
  same_bat "the repair does not give back the shipped fillet.bat" "$work/shipped.bat"
  run_batch /R7.5; expect "fillet.bat /R7.5 after the repair does not draw the arc of 7.5" <(arc 7.500000e+00)
  same_bat "fillet.bat /R7.5 after the repair did not store 7.5 in line 9 alone" <(with_field "$work/shipped.bat" "7.5    ")
  run_batch;       expect "the run after the repair and fillet.bat /R7.5 does not draw 7.5" <(arc 7.500000e+00)
  echo "$WINEARCH, code page $1, $2: message 7, /R7.5 drawn and fillet.bat unchanged, message 7;" \
       "repaired, /R7.5 stored and drawn"
}

check_edits() {
  edit_and_repair "$1" "line 3 deleted" delete_line_3 put_back_line_3
  edit_and_repair "$1" "a 30-character comment added after line 1" add_after_line_1 remove_line_2
  edit_and_repair "$1" "a short comment (rem note) added after line 8" add_after_line_8 remove_line_9

  where="code page $1, the radius typed as １２．５"
  unpack
  local typed
  typed=$(printf '１２．５' | iconv -f UTF-8 -t CP932)
  # 5.0 replaced by the full-width digits, the rest of line 9 moved along.
  LC_ALL=C awk -v text="$typed" 'BEGIN { ORS = "" }
    NR == 9 { $0 = substr($0, 1, 17) text substr($0, 21) } { print $0 "\n" }' "$work/shipped.bat" >"$bat"
  cp "$bat" "$work/edited.bat"
  run_batch;       expect "full-width digits do not answer that the radius is not valid" <(radius_not_valid)
  run_batch /R7.5; expect "fillet.bat /R7.5 does not draw the arc of 7.5" <(arc 7.500000e+00)
  same_bat "fillet.bat /R7.5 did not store 7.5 over characters 18 to 24 of line 9 alone" \
    <(with_field "$work/edited.bat" "7.5    ")
  run_batch;       expect "the run after fillet.bat /R7.5 does not draw 7.5" <(arc 7.500000e+00)
  echo "$WINEARCH, code page $1, the radius typed as １２．５: message 7; /R7.5 stored and drawn, the next run draws 7.5"
}

acp=$(ansi_code_page)
case "$acp" in
  932 | 1252) check_edits "$acp" ;;
  *) fail "the prefix given has the ANSI code page '$acp', not 932 or 1252" ;;
esac
