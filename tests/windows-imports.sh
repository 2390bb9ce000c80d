#!/usr/bin/env bash
# Prints the functions a Windows executable imports by name, one line each:
# the DLL in capitals, then the function.
#   tests/windows-imports.sh OBJDUMP EXE
# Read from `objdump -p`'s import tables. Each table opens with a header line
# naming its columns, "vma:  Hint/Ord Member-Name Bound-To" (binutils 2.40) or
# "vma:  Ordinal  Hint  Member-Name  Bound-To" (2.44, whose rows then hold the
# ordinal, "<none>" for an import by name, before the hint): the name is in
# the column where the header has Member-Name. Fails when it finds no import
# at all, so that output it cannot read never passes for an empty table.
set -euo pipefail
[ $# = 2 ] || { echo "usage: $0 OBJDUMP EXE" >&2; exit 2; }
imports=$("$1" -p "$2" | awk '
  /^[[:space:]]*DLL Name:/ { dll = toupper($3); column = 0; next }
  dll != "" && $1 == "vma:" { for (i = 2; i <= NF; i++) if ($i == "Member-Name") column = i; next }
  /^[[:space:]]*$/ { dll = ""; column = 0; next }
  column && $1 ~ /^[0-9a-f]+$/ && NF >= column { print dll, $column }')
if [ -z "$imports" ]; then
  echo "$2: no imported function found in the output of $1 -p" >&2
  exit 1
fi
printf '%s\n' "$imports"
