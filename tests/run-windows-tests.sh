#!/usr/bin/env bash
# Runs the Windows build's test suite under Wine, headless, in a fresh private
# prefix with the Japanese ANSI code page (932), then the sample batch file
# through Wine's cmd, then (in a second prefix with the code page 1252) the
# tool and fillet.bat with Japanese folder names, and removes the prefixes after.
#   tests/run-windows-tests.sh BUILD_DIR [ZIP]
# WINEARCH chooses the prefix: win64 (the default; it runs 32-bit programs
# too, as 64-bit Windows does) or win32. With ZIP, the package is also
# unpacked into an empty folder and its fillet.bat run from there.
# FILLET_RECORD_DIR, when set, is handed on to the suite (tests/tool_process.h).
set -euo pipefail
build=$(cd "$1" && pwd)
zip=${2:+$(cd "$(dirname "$2")" && pwd)/$(basename "$2")}
src=$(cd "$(dirname "$0")/.." && pwd)
. "$src/tests/wine-prefix.sh"
export WINEARCH=${WINEARCH:-win64}
case "$WINEARCH" in
  win32|win64) ;;
  *) echo "WINEARCH must be win32 or win64, not $WINEARCH" >&2; exit 2 ;;
esac

work=$(mktemp -d /tmp/fillet-wine.XXXXXX)
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
# winedbg off: a crash must not exit 0; winemenubuilder off: no menu entries,
# file associations or their folders in $HOME.
export WINEDLLOVERRIDES="winedbg.exe=d;winemenubuilder.exe=d"
# No TMPDIR for Wine: Debian 13's Wine 10 crashes at start with any TMPDIR set
# ("free(): invalid pointer"), and the prefix alone chooses the wineserver.
unset TMPDIR
unset DISPLAY

cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "$WINEARCH: $*" >&2
  exit 1
}

# The Japanese locale gives Wine the code page 932, under which the host
# passes folder names; generated privately, nothing installed. Without it the
# Japanese folder names would arrive as '?' and their tests could not run.
mkdir -p "$work/locale"
if ! localedef -i ja_JP -f UTF-8 "$work/locale/ja_JP.UTF-8" >"$work/localedef.log" 2>&1; then
  cat "$work/localedef.log" >&2
  fail "cannot make the Japanese locale ja_JP.UTF-8 with localedef (Debian package locales):" \
       "the tests under code page 932 need it"
fi
# Only the programs started from here need it; the warning of this shell that
# it cannot switch to it is of no use.
export LOCPATH="$work/locale"
{ export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8; } 2>/dev/null

# The prefix is made by one whole first session that is allowed to end;
# then a persistent server and a warm-up, all streams redirected so that no
# helper process holds CTest's output open.
start_wine_prefix "$work/setup.log" || fail "the Wine prefix could not be made"

grep -q "^#arch=$WINEARCH" "$WINEPREFIX/system.reg" || fail "the prefix is not a $WINEARCH prefix"
acp=$(ansi_code_page)
[ "$acp" = 932 ] || fail "Wine's ANSI code page is '${acp}', not 932"
machine=$(LC_ALL=C objdump -f "$build/fillet.exe" 2>/dev/null | sed -n 's/.*file format //p')
echo "$WINEARCH prefix, ANSI code page $acp, $(basename "$build")/fillet.exe: $machine"

# The whole suite. Its log is kept beside the build; a skipped test fails the
# run, and the test of folder names as the host gives them must have run.
log="$build/wine-$WINEARCH.log"
if ! ctest --test-dir "$build" -V --timeout 600 >"$log" 2>&1; then
  cat "$log"
  fail "the suite failed under Wine (log: $log)"
fi
grep -F -e '[  PASSED  ]' -e '[  SKIPPED ]' -e 'tests passed' "$log" | sed 's/^[0-9]*: //'
if grep -q -F '[  SKIPPED ]' "$log"; then
  grep -F -B3 '[  SKIPPED ]' "$log" >&2
  fail "tests were skipped"
fi
grep -F '[       OK ] EndToEnd.DirectoryNamesAsTheHostGivesThem' "$log" | sed "s/^[0-9]*: /code page $acp: /" |
  grep . || fail "EndToEnd.DirectoryNamesAsTheHostGivesThem did not run and pass"
echo "$(grep -c -F '[       OK ] ' "$log") tests run and passed, none skipped"

# The sample batch file as the host runs it: through cmd, in the folder that
# holds jwc_temp.txt. A /R given to the batch file is written back into it
# and used by the next run.
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
arc() {
  printf 'ci %s %s %s 1.800000e+02 2.700000e+02 1.000000e+00 0.000000e+00\r\nhr\r\n' "$1" "$1" "$1"
}
# run_batch TOOLS_DIR DRAWING_DIR [arguments]: fillet.bat of TOOLS_DIR run by
# cmd in DRAWING_DIR on a fresh copy of the line-line example.
run_batch() {
  local tools=$1 drawing=$2
  shift 2
  mkdir -p "$drawing"
  cp "$src/examples/line_line.txt" "$drawing/jwc_temp.txt"
  local rc=0
  (cd "$drawing" && wine cmd /c "$(winpath "$tools")\\fillet.bat" "$@" </dev/null >"$work/cmd.log" 2>&1) || rc=$?
  [ "$rc" = 0 ] || { cat -v "$work/cmd.log" >&2; fail "fillet.bat $* under cmd: exit status $rc"; }
}
# expect_arc FILE RADIUS WHAT
expect_arc() {
  cmp -s "$1" <(arc "$2") && return
  cat -v "$1" "$work/cmd.log" >&2
  fail "$3: $1 does not hold the arc of radius $2"
}
# check_radius_kept TOOLS_DIR DRAWING_DIR WHAT: the shipped radius, a new one
# given once with /R, and the next run using it.
check_radius_kept() {
  run_batch "$1" "$2";        expect_arc "$2/jwc_temp.txt" 5.000000e+00 "$3, first run"
  run_batch "$1" "$2" /R7.5;  expect_arc "$2/jwc_temp.txt" 7.500000e+00 "$3, run with /R7.5"
  run_batch "$1" "$2";        expect_arc "$2/jwc_temp.txt" 7.500000e+00 "$3, the run after /R7.5"
}
install_tools() {
  mkdir -p "$1"
  cp "$build/fillet.exe" "$src/packaging/fillet.bat" "$1/"
}

# A folder with a space in its name.
install_tools "$work/my tools"
check_radius_kept "$work/my tools" "$work/drawing" "fillet.bat in a folder with a space"
echo "fillet.bat under cmd from a folder with a space: radius 5, /R7.5 written back and used"

# Folders with Japanese names: 表 is 0x95 0x5C in code page 932, so the path
# of the batch file after /B holds a 0x5C that is no separator.
install_tools "$work/ツール 表"
check_radius_kept "$work/ツール 表" "$work/図面 表" "fillet.bat in a folder with a Japanese name"
echo "fillet.bat under cmd from folders with Japanese names: radius 5, /R7.5 written back and used"

# The /P folder as the read-mes tell it: a folder with a space, in quotes,
# its closing backslash doubled. The single backslash before the quote, the
# form they warn against, escapes the quote and must leave the file alone.
drawings="$work/my drawings"
mkdir -p "$drawings" "$work/elsewhere"
quoted_p() {
  local tools="$work/quoted tools" p lines
  install_tools "$tools"
  p="\"/P$(winpath "$drawings")$1\""
  # The last line is the command line; its /P.\ becomes the quoted folder.
  mapfile -t lines <"$tools/fillet.bat"
  [[ ${lines[-1]} == *'/P.\ '* ]] || fail "the last line of fillet.bat does not pass /P.\\"
  lines[-1]=${lines[-1]/'/P.\'/"$p"}
  printf '%s\n' "${lines[@]}" >"$tools/fillet.bat"
  cp "$src/examples/line_line.txt" "$drawings/jwc_temp.txt"
  run_batch "$tools" "$work/elsewhere"
}
quoted_p '\\'
expect_arc "$drawings/jwc_temp.txt" 5.000000e+00 '"/P<folder>\\" in fillet.bat'
quoted_p '\'
cmp -s "$drawings/jwc_temp.txt" "$src/examples/line_line.txt" || fail '"/P<folder>\" in fillet.bat changed the file'
echo "fillet.bat with \"/P<folder with a space>\\\\\": rewrites the file there; with \"/P<folder>\\\": does not"

if [ -n "$zip" ]; then
  # The package as a user has it after unpacking it into an empty folder.
  mkdir "$work/unpacked"
  unzip -q "$zip" -d "$work/unpacked"
  check_radius_kept "$work/unpacked" "$work/zip drawing" "fillet.bat of the unpacked $(basename "$zip")"
  echo "$(basename "$zip") unpacked: fillet.bat runs, radius 5, /R7.5 written back and used"
  "$src/tests/check-batch-repair.sh" "$zip"
fi

# --- Names outside the ANSI code page, and links -----------------------------
# The tool takes its arguments as UTF-16 and opens every file by its UTF-16
# name, so a folder name reaches it whole whatever the ANSI code page.

# The exchange file a symbolic link into another folder: the target gets the
# outcome and the link stays. (Wine's own CreateSymbolicLinkW makes nothing;
# a Linux link is what Wine shows as one, and follows.)
linked="$work/linked"
mkdir -p "$linked/real"
cp "$src/examples/line_line.txt" "$linked/real/jwc_temp.txt"
ln -s real/jwc_temp.txt "$linked/jwc_temp.txt"
wine "$build/fillet.exe" "/P$(winpath "$linked")\\" </dev/null >"$work/cmd.log" 2>&1 || fail "the run through a link failed"
[ -L "$linked/jwc_temp.txt" ] || fail "the link jwc_temp.txt was replaced by a file"
expect_arc "$linked/real/jwc_temp.txt" 5.000000e+00 "the link's target"
[ "$(find "$linked" -mindepth 1 | wc -l)" = 3 ] || { ls -lAR "$linked" >&2; fail "a file was left beside the link or its target"; }
echo "jwc_temp.txt a link into another folder: the target holds the arc, the link kept"

# A second prefix with an English locale: the ANSI code page 1252, which has
# no Japanese characters. A /P naming a Japanese folder, and fillet.bat from
# a Japanese folder (its /B%~f0), must still work.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
if ! localedef -i en_US -f UTF-8 "$work/locale/en_US.UTF-8" >"$work/localedef.log" 2>&1; then
  cat "$work/localedef.log" >&2
  fail "cannot make the locale en_US.UTF-8 with localedef: the tests under code page 1252 need it"
fi
{ export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8; } 2>/dev/null
export WINEPREFIX="$work/prefix-1252"
start_wine_prefix "$work/setup-1252.log" || fail "the second Wine prefix could not be made"
acp=$(ansi_code_page)
[ "$acp" = 1252 ] || fail "Wine's ANSI code page under en_US.UTF-8 is '${acp}', not 1252"

# The tool itself, /P naming 図面 by its full path.
drawing="$work/図面"
mkdir -p "$drawing"
cp "$src/examples/line_line.txt" "$drawing/jwc_temp.txt"
wine "$build/fillet.exe" "/P$(winpath "$drawing")\\" </dev/null >"$work/cmd.log" 2>&1 || fail "the run with /P$drawing failed"
expect_arc "$drawing/jwc_temp.txt" 5.000000e+00 "code page 1252, /P naming 図面"
echo "code page 1252: /P naming the folder 図面 by its full path writes the arc"

# fillet.bat in a folder 道具 (the unpacked ZIP where there is one), the
# drawing in 図面 given by /P on the command line; then the stored radius.
tools="$work/道具"
if [ -n "$zip" ]; then
  mkdir -p "$tools" && unzip -q "$zip" -d "$tools"
else
  install_tools "$tools"
fi
cp "$src/examples/line_line.txt" "$drawing/jwc_temp.txt"
run_batch "$tools" "$work/elsewhere-1252" "/P$(winpath "$drawing")\\"
expect_arc "$drawing/jwc_temp.txt" 5.000000e+00 "code page 1252, fillet.bat in 道具 with /P naming 図面"
cmp -s "$work/elsewhere-1252/jwc_temp.txt" "$src/examples/line_line.txt" ||
  fail "code page 1252: the file in the working folder changed although /P named another"
check_radius_kept "$tools" "$work/図面 2" "code page 1252, fillet.bat in 道具"
echo "code page 1252: fillet.bat in 道具 with /P naming 図面 writes the arc there; radius 5, /R7.5 written back and used"
# The package's fillet.bat as a drafter edits it, read by cmd under 1252 too.
[ -z "$zip" ] || "$src/tests/check-batch-repair.sh" "$zip"
