#!/usr/bin/env bash
# Runs the Windows build's test suite under Wine, headless, in a fresh private
# prefix with a Japanese ANSI code page (932), and removes the prefix after.
#   tests/run-windows-tests.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
build=$(cd "$1" && pwd)
shift

work=$(mktemp -d /tmp/fillet-wine.XXXXXX)
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d"   # a crash must not exit 0
export TMPDIR="$work/tmp"                 # one TMPDIR for every wine command: one wineserver
mkdir -p "$TMPDIR"
unset DISPLAY

# Japanese locale for Wine's code page; generated privately, nothing installed.
localedef -i ja_JP -f UTF-8 "$work/locale/ja_JP.UTF-8" 2>/dev/null || mkdir -p "$work/locale"
if [ -d "$work/locale/ja_JP.UTF-8" ]; then
  export LOCPATH="$work/locale" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
fi

cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# The prefix is made by one whole first session that is allowed to end;
# then a persistent server and a warm-up, all streams redirected so that no
# helper process holds CTest's output open.
{
  wine cmd /c exit
  wineserver -w
  wineserver -p60
  wine cmd /c exit
} </dev/null >"$work/setup.log" 2>&1

ctest --test-dir "$build" --output-on-failure --timeout 600 "$@"

# The sample batch file as the host runs it: through cmd, from a folder with
# a space in its name, in the folder that holds jwc_temp.txt. A /R given to
# the batch file is written back into it and used by the next run.
src=$(cd "$(dirname "$0")/.." && pwd)
tools="$work/my tools"
mkdir -p "$tools" "$work/drawing"
cp "$build/fillet.exe" "$src/packaging/fillet.bat" "$tools/"
arc() {
  printf 'ci %s %s %s 1.800000e+02 2.700000e+02 1.000000e+00 0.000000e+00\r\nhr\r\n' "$1" "$1" "$1"
}
check_batch_run() {
  cp "$src/examples/line_line.txt" "$work/drawing/jwc_temp.txt"
  local rc=0
  (cd "$work/drawing" && wine cmd /c "Z:${tools//\//\\}\\fillet.bat" "$@" </dev/null >"$work/cmd.log" 2>&1) || rc=$?
  if [ "$rc" != 0 ] || ! cmp -s "$work/drawing/jwc_temp.txt" <(arc "$expected"); then
    echo "fillet.bat $* under cmd: exit status $rc, exchange file:" >&2
    cat -v "$work/drawing/jwc_temp.txt" "$work/cmd.log" >&2
    exit 1
  fi
}
expected=5.000000e+00; check_batch_run
expected=2.500000e+00; check_batch_run /R2.5
expected=2.500000e+00; check_batch_run
echo "sample batch file under cmd: radius kept and written back"
