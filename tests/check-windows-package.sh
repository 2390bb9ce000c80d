#!/usr/bin/env bash
# Checks the Windows ZIP as a user gets it, without running anything:
#   tests/check-windows-package.sh ZIP [ZIP_OF_A_SECOND_BUILD]
# - it holds the files that README.md lists for it (fillet.exe, fillet.bat,
#   README.txt, README-ja.txt, LICENSE and CHANGELOG.txt) and nothing else,
#   and both read-mes list the same files;
# - fillet.exe is the 32-bit program, stripped, with its version resource
#   in English and in Japanese (each text read back as it is meant), its
#   header naming Windows Vista (subsystem version 6.0), and imports only
#   functions that Windows Vista has (the read-mes promise Vista;
#   packaging/vista-imports.txt lists what has been checked);
# - fillet.bat keeps the radius on line 9 and runs fillet.exe on a later
#   line, so that a line added above line 9 shifts a comment into it, never
#   the command line; every other line up to the command line is a comment
#   of at least 25 characters that is no radius line (no label, nothing that
#   reads as a number and not only spaces in the characters 18 to 25), and
#   its Japanese reads the same to cmd under any code page;
# - CHANGELOG.txt is CHANGELOG.md as CP932 with CR LF, with a Japanese
#   summary;
# - README-ja.txt is CP932 with CR LF line ends and gives the text of every
#   message; README.txt is ASCII with CR LF; both have the sections a
#   drafter needs and name the version and the licence;
# - the read-mes and README.md give the same advice for a quoted /P folder;
# - given the ZIP of a second build of the same source in another build
#   folder, its fillet.exe is byte for byte the same.
set -euo pipefail
export LC_ALL=C
zip=$1
second_zip=${2:-}
src=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(fillet VERSION \([0-9.]*\) .*/\1/p' "$src/CMakeLists.txt")
fail() {
  echo "$(basename "$zip"): $*" >&2
  exit 1
}

work=$(mktemp -d /tmp/fillet-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
[ "$(basename "$zip")" = "fillet-$version-windows-x86.zip" ] || fail "the package is named fillet-$version-windows-x86.zip"
# The one list of the ZIP's files: README.md's.
listed=$(python3 - "$src/README.md" <<'EOF'
import re, sys
text = ' '.join(open(sys.argv[1], encoding='utf-8').read().split())
m = re.search(r'The ZIP holds exactly these files: (.*?)\.( |$)', text)
if not m: sys.exit('README.md does not say "The ZIP holds exactly these files: ..."')
print(' '.join(sorted(re.findall(r'`([^`]+)`', m.group(1)))) + ' ')
EOF
) || fail "README.md lists no files for the ZIP"
entries=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$entries" = "$listed" ] || fail "holds $entries; README.md lists $listed"
unzip -q "$zip" -d "$work"
exe="$work/fillet.exe"

# The executable.
objdump=i686-w64-mingw32-objdump
[ "$($objdump -f "$exe" | sed -n 's/.*file format //p')" = pei-i386 ] || fail "fillet.exe is not a 32-bit program"
if $objdump -h "$exe" | awk '{ print $2 }' | grep -E '^\.(debug|zdebug)'; then
  fail "fillet.exe keeps debug sections"
fi
[ -z "$($objdump -t "$exe" | sed -n '/^\[/p' | head -1)" ] || fail "fillet.exe keeps its symbol table"
# The version resource's texts, one "block<TAB>name<TAB>text" line each, and
# "Translation<TAB>" with the language and code page pairs.
i686-w64-mingw32-objcopy -O binary --only-section=.rsrc "$exe" "$work/rsrc"
python3 - "$work/rsrc" >"$work/version-info" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
def node(at):  # length, value length, type, key, then the value, 32-bit aligned
    length, value_length = struct.unpack_from('<HH', data, at)
    end = data.index(b'\0\0', at + 6)
    while (end - at) % 2: end = data.index(b'\0\0', end + 1)
    key = data[at + 6:end].decode('utf-16-le')
    return key, value_length, (end + 2 + 3) & ~3, at + length
def children(start, end):
    at = (start + 3) & ~3
    while at < end and struct.unpack_from('<H', data, at)[0]:
        yield at
        at = (at + struct.unpack_from('<H', data, at)[0] + 3) & ~3
top = data.find('VS_VERSION_INFO'.encode('utf-16-le')) - 6
if top < 0: sys.exit('no VS_VERSION_INFO')
_, fixed, value, end = node(top)
out = []
for child in children(value + fixed, end):
    name, _, value, child_end = node(child)
    for table in children(value, child_end):
        key, length, value, table_end = node(table)
        if name == 'StringFileInfo':
            for string in children(value, table_end):
                text_name, length, text, _ = node(string)
                out.append('%s\t%s\t%s' % (key, text_name, data[text:text + 2 * length].decode('utf-16-le').rstrip('\0')))
        elif name == 'VarFileInfo':
            pairs = struct.unpack_from('<%dH' % (length // 2), data, value)
            out.append('Translation\t' + ' '.join('%04X' % p for p in pairs))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
EOF
resource_value() { awk -F'\t' -v block="$1" -v name="$2" '$1 == block && $2 == name { print $3 }' "$work/version-info"; }
# English (0x0409) and Japanese (0x0411), both in UTF-16 (code page 1200).
[ "$(sed -n 's/^Translation\t//p' "$work/version-info")" = "0409 04B0 0411 04B0" ] ||
  fail "the version resource does not name English and Japanese in UTF-16"
declare -A description=(
  [040904B0]="Rounds a corner of a drawing for the CAD program"
  [041104B0]="CAD プログラムで図面の角を丸める外部コマンド"
)
for block in 040904B0 041104B0; do
  [ "$(resource_value $block ProductName)" = fillet ] || fail "no product name in the version resource's block $block"
  [ "$(resource_value $block FileVersion)" = "$version" ] || fail "the block $block does not give the version $version"
  [ "$(resource_value $block ProductVersion)" = "$version" ] || fail "the block $block does not give the version $version"
  [ "$(resource_value $block FileDescription)" = "${description[$block]}" ] ||
    fail "the block $block describes fillet.exe as '$(resource_value $block FileDescription)'," \
         "not '${description[$block]}' (the resource compiler's code page?)"
  resource_value $block LegalCopyright | grep -q '^Copyright (c) .* The fillet maintainers\. MIT' ||
    fail "the block $block does not name the maintainers and the MIT licence in LegalCopyright"
done
subsystem=$($objdump -p "$exe" | awk '$1 == "MajorSubsystemVersion" { major = $2 } $1 == "MinorSubsystemVersion" { minor = $2 }
                                     END { print major "." minor }')
[ "$subsystem" = 6.0 ] || fail "fillet.exe's header gives the subsystem version $subsystem, not 6.0 (Windows Vista)"
"$src/tests/windows-imports.sh" $objdump "$exe" | sort -u >"$work/imports" || fail "no imports read from fillet.exe"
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

# fillet.bat: the radius on line 9, the command line after it, comments on
# every other line. A line added above line 9 shifts the line before into it
# (a removed one the line after): that line must then read as no number, and
# fillet.bat /R5 must find the 7 characters 18 to 24 there to write into. A
# double-byte character whose second byte is ^, |, &, < or > would be that
# character to cmd under a single-byte code page, and ^ at a line end joins
# the next line to a comment; a lone byte of a character at a line end
# could be one.
bat="$work/fillet.bat"
crlf_only "$bat" || fail "fillet.bat does not end every line with CR LF alone"
label=$(python3 - "$bat" <<'EOF'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
def fail(why):
    sys.exit('fillet.bat: ' + why)
command = [n for n, line in enumerate(lines, 1) if b'fillet.exe' in line and not line.lower().startswith(b'rem ')]
if len(command) != 1: fail('has %d lines that run fillet.exe, not one' % len(command))
command = command[0]
if command < 11: fail('runs fillet.exe on line %d: a line added above or removed from line 9 must not move it there' % command)
if lines[8][17:25] != b'5.0     ': fail('line 9 does not hold the radius 5.0 in characters 18 to 25')
if not lines[0].startswith(b'@echo off & rem '): fail('line 1 is not "@echo off & rem " and a comment')
# A shifted-in comment must be no radius line, into which /R would write.
for n, line in enumerate(lines[:command - 1], 1):
    if n > 1 and not line.startswith(b'rem '): fail('line %d is not a comment' % n)
    if n == 9: continue
    if len(line) < 25: fail('line %d has fewer than 25 characters' % n)
    if any(c in b'0123456789+-.' for c in line[17:25]):
        fail('line %d holds a digit, sign or point in characters 18 to 25' % n)
    if line[17:25].strip(b' ') == b'': fail('line %d holds only spaces in characters 18 to 25' % n)
    if line[:17] == lines[8][:17]: fail('line %d begins with the label of line 9' % n)
for n, line in enumerate(lines, 1):
    try:
        text = line.decode('cp932')
    except UnicodeDecodeError:
        fail('line %d is not CP932' % n)
    for c in text:
        b = c.encode('cp932')
        if len(b) == 2 and b[1:] in (b'^', b'|', b'&', b'<', b'>'):
            fail('line %d holds %s, whose second byte is %s' % (n, c, b[1:].decode()))
    if len(text[-1].encode('cp932')) != 1: fail('line %d ends in a double-byte character' % n)
comments = b' '.join(lines[:8]).decode('cp932')
if 'line 9' not in comments or '9 行目' not in comments:
    fail('lines 1 to 8 do not say in English and Japanese what line 9 holds')
try:
    open(sys.argv[1], 'rb').read().decode('utf-8')
    fail('is valid UTF-8: Notepad would open it as UTF-8, not as ANSI')
except UnicodeDecodeError:
    pass
sys.stdout.write(lines[8][:17].decode('ascii'))
EOF
) || fail "fillet.bat as checked above"

# The changelog, English with a Japanese summary, as in the repository.
crlf_only "$work/CHANGELOG.txt" || fail "CHANGELOG.txt does not end every line with CR LF alone"
cmp -s "$work/CHANGELOG.txt" <(sed 's/$/\r/' "$src/CHANGELOG.md" | iconv -f UTF-8 -t CP932) ||
  fail "CHANGELOG.txt is not the repository's CHANGELOG.md in CP932"
iconv -f CP932 -t UTF-8 "$work/CHANGELOG.txt" | grep -q -F '概要（日本語）' || fail "CHANGELOG.txt has no Japanese summary"

# The licence, as in the repository, with CR LF.
crlf_only "$work/LICENSE" || fail "LICENSE does not end every line with CR LF alone"
cmp -s "$work/LICENSE" <(sed 's/$/\r/' "$src/LICENSE") || fail "LICENSE is not the repository's"
grep -q '^MIT License' "$src/LICENSE" || fail "LICENSE is not the MIT licence"

# What a drafter needs, in both read-mes; the label of line 9 as fillet.bat has it.
ja_texts=(
  "■ 動作環境" "Windows Vista 以降" "SSE2 に対応"
  "ブロックの解除"
  "単位: R は、CAD プログラムが jwc_temp.txt に書き出す座標と同じ単位で"
  "保存されるのは 7 桁までです" "12.3456 で実行されます" "半角数字で書きます" "全角数字は使えません"
  "9 行目の 18 桁目から 25 桁目に数が無いと" "/R の値はその回だけ使われ、どこにも" "R 0 も半径として使えます"
  "■ 複数の半径を使い分ける"
  "■ fillet.bat の編集と保存" "文字コードを「ANSI」にします" "システムのコード ページ"
  "「UTF-8 (BOM 付き)」" "直すまで /R の値も保存されません"
  "■ 何も起きないとき" "読み取り専用"
  "開けないか、書き込めません"
  "対処: まず、9 行目より上に追加した行があれば削除します"
  "■ バージョン" "この ZIP は fillet $version です"
  "■ ライセンス" "MIT ライセンス" "LICENSE"
  "■ 削除（アンインストール）"
  "「$label」"
)
en_texts=(
  "What it needs" "Windows Vista or later" "a processor with SSE2"
  "unblock it before"
  "Unit: give R in the unit of the coordinates that the CAD program writes"
  "Only 7 characters are stored" "later runs 12.3456" "half-width digits" "Full-width digits"
  "If line 9 holds no number in the columns 18 to 25" "is used for that run only and is not stored" "R 0 is a radius"
  "Several radii at hand"
  "Editing and saving fillet.bat" "choose the encoding \"ANSI\"" "the system's"
  "\"UTF-8 with BOM\"" "and a /R would not be stored"
  "Nothing happens" "Read-only"
  "cannot be opened or cannot be written"
  "What to do: first remove any line added above line 9"
  "Version" "This ZIP holds fillet $version."
  "Licence" "MIT License" "LICENSE"
  "Removing it"
  "\"$label\""
)
for t in "${ja_texts[@]}"; do
  grep -q -F -- "$t" "$work/ja.utf8" || fail "README-ja.txt does not say \"$t\""
done
for t in "${en_texts[@]}"; do
  grep -q -F -- "$t" "$work/README.txt" || fail "README.txt does not say \"$t\""
done
# Both read-mes list the ZIP's files, each at the start of a line of their
# section, as README.md does.
section_files() {
  awk -v title="$2" '$0 ~ "^" title { on = 1; next } on && /^[^ ]/ { on = 0 } on && /^  [^ ]/ { print $1 }' "$1" |
    sort | tr '\n' ' '
}
[ "$(section_files "$work/README.txt" "Files in this ZIP")" = "$listed" ] ||
  fail "README.txt lists '$(section_files "$work/README.txt" "Files in this ZIP")' as the ZIP's files, not '$listed'"
[ "$(section_files "$work/ja.utf8" "■ ZIP の中のファイル")" = "$listed" ] ||
  fail "README-ja.txt lists '$(section_files "$work/ja.utf8" "■ ZIP の中のファイル")' as the ZIP's files, not '$listed'"

# A drafter's requirements; which functions and DLLs it takes are for README.md.
for f in "$work/README.txt" "$work/ja.utf8"; do
  if grep -E 'GetTickCount64|KERNEL32|msvcrt' "$f"; then fail "$(basename "$f") names a DLL or a function"; fi
done

# One advice for a folder with a space after /P, in all three.
advice='"/PC:\my drawings\\"'
for f in "$work/README.txt" "$ja" "$src/README.md"; do
  grep -q -F -- "$advice" "$f" || fail "$(basename "$f") does not give $advice"
done

# The same source built in another build folder gives the same fillet.exe.
same="not compared with a second build"
if [ -n "$second_zip" ]; then
  mkdir "$work/second"
  unzip -q "$second_zip" fillet.exe -d "$work/second"
  cmp "$exe" "$work/second/fillet.exe" ||
    fail "fillet.exe differs from the one in $second_zip: the build is not reproducible"
  same="byte-identical to $(basename "$(dirname "$second_zip")")'s"
fi

echo "$(basename "$zip"): $entries; fillet.exe $(stat -c %s "$exe") bytes, stripped, version $version" \
     "in English and Japanese, subsystem $subsystem, $same; $(wc -l <"$work/imports") imports, all in" \
     "Windows Vista; fillet.bat, LICENSE and the read-mes as required"
