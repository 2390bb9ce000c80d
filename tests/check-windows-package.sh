#!/usr/bin/env bash
# Checks the Windows ZIP as a user gets it, without running anything:
#   tests/check-windows-package.sh ZIP
# - it holds fillet.exe, fillet.bat, README.txt and README-ja.txt, nothing else;
# - fillet.exe is the 32-bit program, stripped, with its version resource,
#   and imports only functions that Windows Vista has (the read-mes promise
#   Vista; packaging/vista-imports.txt lists what has been checked);
# - README-ja.txt is CP932 with CR LF line ends and gives the text of every
#   message; README.txt is ASCII with CR LF;
# - the read-mes and README.md give the same advice for a quoted /P folder.
set -euo pipefail
export LC_ALL=C
zip=$1
src=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(fillet VERSION \([0-9.]*\) .*/\1/p' "$src/CMakeLists.txt")
fail() {
  echo "$(basename "$zip"): $*" >&2
  exit 1
}

work=$(mktemp -d /tmp/fillet-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
[ "$(basename "$zip")" = "fillet-$version-windows-x86.zip" ] || fail "the package is named fillet-$version-windows-x86.zip"
entries=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$entries" = "README-ja.txt README.txt fillet.bat fillet.exe " ] || fail "holds $entries"
unzip -q "$zip" -d "$work"
exe="$work/fillet.exe"

# The executable.
objdump=i686-w64-mingw32-objdump
[ "$($objdump -f "$exe" | sed -n 's/.*file format //p')" = pei-i386 ] || fail "fillet.exe is not a 32-bit program"
if $objdump -h "$exe" | awk '{ print $2 }' | grep -E '^\.(debug|zdebug)'; then
  fail "fillet.exe keeps debug sections"
fi
[ -z "$($objdump -t "$exe" | sed -n '/^\[/p' | head -1)" ] || fail "fillet.exe keeps its symbol table"
resource_value() { strings -el "$exe" | grep -A1 -x -F "$1" | sed -n 2p; }
[ "$(resource_value ProductName)" = fillet ] || fail "no product name in the version resource"
[ "$(resource_value FileVersion)" = "$version" ] || fail "the version resource does not give $version"
[ "$(resource_value ProductVersion)" = "$version" ] || fail "the version resource does not give $version"
[ -n "$(resource_value FileDescription)" ] || fail "no description in the version resource"
$objdump -p "$exe" | awk '
  /DLL Name:/ { dll = toupper($3) }
  /Member-Name/ { names = 1; next }
  /^[[:space:]]*$/ { names = 0 }
  names && NF >= 3 && $1 ~ /^[0-9a-f]+$/ { print dll, $3 }' | sort -u >"$work/imports"
[ -s "$work/imports" ] || fail "no imports found in fillet.exe"
grep -v -e '^#' -e '^$' "$src/packaging/vista-imports.txt" | sort -u >"$work/known"
if comm -23 "$work/imports" "$work/known" | grep .; then
  fail "fillet.exe imports the functions above, not yet checked against Windows Vista" \
       "(packaging/vista-imports.txt, and the oldest Windows the read-mes name)"
fi

# CR LF at every line end, and no CR elsewhere.
crlf_only() {
  local lf cr crlf
  lf=$(tr -cd '\n' <"$1" | wc -c)
  cr=$(tr -cd '\r' <"$1" | wc -c)
  crlf=$(grep -c $'\r$' "$1" || true)
  [ "$lf" -gt 0 ] && [ "$lf" = "$cr" ] && [ "$lf" = "$crlf" ] && [ "$(tail -c1 "$1" | od -An -tx1 | tr -d ' ')" = 0a ]
}
ja="$work/README-ja.txt"
iconv -f CP932 -t UTF-8 "$ja" >"$work/ja.utf8" || fail "README-ja.txt is not CP932 text"
crlf_only "$ja" || fail "README-ja.txt does not end every line with CR LF alone"
crlf_only "$work/README.txt" || fail "README.txt does not end every line with CR LF alone"
if LC_ALL=C grep -q -P '[^\x00-\x7F]' "$work/README.txt"; then fail "README.txt is not ASCII"; fi

# The message texts as the tool writes them, spelled out here in Unicode.
messages=(
  "内接に対し ｺｰﾅR が大きすぎます。"
  "JWC_TEMP.TXT can't open"
  "基準点が交点にありません。"
  "指示交線数が２線ではありません。 "
  "/B ｵﾌﾟｼｮﾝ 記載された ?.bat が見つかりません。"
  "ｺｰﾅR が小さすぎて２要素に接しません。"
  "ｺｰﾅR の値が正しくありません。"
)
for m in "${messages[@]}"; do
  bytes=$(printf '%s' "$m" | iconv -f UTF-8 -t CP932)
  grep -q -F -- "$bytes" "$ja" || fail "README-ja.txt lacks the message \"$m\""
done

# One advice for a folder with a space after /P, in all three.
advice='"/PC:\my drawings\\"'
for f in "$work/README.txt" "$ja" "$src/README.md"; do
  grep -q -F -- "$advice" "$f" || fail "$(basename "$f") does not give $advice"
done

echo "$(basename "$zip"): $entries; fillet.exe $(stat -c %s "$exe") bytes, stripped, version $version;" \
     "$(wc -l <"$work/imports") imports, all in Windows Vista; read-mes as required"
