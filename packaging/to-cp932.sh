#!/bin/sh
# packaging/to-cp932.sh ICONV IN OUT: the UTF-8 text IN as CP932 with CR LF
# line ends in OUT. A character that CP932 cannot hold fails the build.
set -eu
sed 's/$/\r/' "$2" | "$1" -f UTF-8 -t CP932 >"$3.part"
mv "$3.part" "$3"
