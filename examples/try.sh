#!/bin/sh
# Runs the tool on a copy of an example exchange file and shows the file
# before and after: examples/try.sh TOOL EXAMPLE [OPTIONS...]
set -eu
tool=$1
example=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$example" "$work/jwc_temp.txt"
echo "== $example, before:"
cat -v "$work/jwc_temp.txt"
"$tool" "/P$work/" "$@"
echo "== after $(basename "$tool") /P$work/ $*:"
cat -v "$work/jwc_temp.txt"
