#!/usr/bin/env bash
# fillet-preview as a person runs it: every example gives well-formed SVG
# (xmllint) equal to the picture in docs/, the exchange file is never
# rewritten, a failed run still draws, and bad arguments give a usage line
# and exit status 2.
#   preview/preview_cli_test.sh PREVIEW_EXE SOURCE_DIR
set -u
preview=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for example in "$src"/examples/*.txt; do
  name=$(basename "$example" .txt)
  cp "$example" "$work/in.txt"
  "$preview" "$work/in.txt" -o "$work/$name.svg" || fail "$name: exit status $?"
  cmp -s "$example" "$work/in.txt" || fail "$name: the exchange file was changed"
  xmllint --noout "$work/$name.svg" || fail "$name: not well-formed"
  cmp -s "$work/$name.svg" "$src/docs/$name.svg" || fail "$name: docs/$name.svg is not what the command makes"
  "$preview" "$work/in.txt" -R 2 | xmllint --noout - || fail "$name: stdout with -R 2"
done

printf 'hn 5 5 6 6\r\n0 0 10 0\r\n0 0 0 10\r\n' > "$work/failed.txt"
"$preview" "$work/failed.txt" -o "$work/failed.svg" || fail "failed run: exit status $?"
xmllint --noout "$work/failed.svg" || fail "failed run: not well-formed"
grep -q 'class="message"' "$work/failed.svg" || fail "failed run: no message"

expect_usage() {
  "$preview" "$@" >"$work/out" 2>"$work/err"
  local rc=$?
  [ "$rc" = 2 ] || fail "'$*': exit status $rc, not 2"
  grep -q '^usage: fillet-preview' "$work/err" || fail "'$*': no usage line on stderr"
  [ ! -s "$work/out" ] || fail "'$*': wrote to stdout"
}
expect_usage
expect_usage "$work/failed.txt" -R
expect_usage "$work/failed.txt" -R abc
expect_usage "$work/failed.txt" -o
expect_usage "$work/failed.txt" -x
expect_usage "$work/failed.txt" "$work/failed.txt"

"$preview" "$work/missing.txt" >/dev/null 2>&1
[ $? = 1 ] || fail "a missing exchange file: exit status not 1"

[ "$failures" = 0 ] && echo "fillet-preview: every check held"
[ "$failures" = 0 ]
