#!/usr/bin/env bash
# A fresh Debian install tried as a new contributor tries it, run by .ci/run
# (as root, on Debian):
#   .ci/debian-root.sh SUITE WORK
# 1. a root of SUITE (trixie: Debian 13) made with debootstrap --variant=minbase
#    plus cmake, g++ and git (what the README assumes), from the mirror this
#    machine's own apt sources name;
# 2. the clone's files copied into root's home (/root, mode 0700) and into
#    the home of an ordinary user;
# 3. as root, in /root: the README's demo command, its install line and its
#    everyday loop, each as the README writes it (taken from it, after the
#    markers "<!-- demo -->", "<!-- install -->" and "<!-- loop -->"): the
#    demo prints the arc the README shows, the loop passes every test and
#    skips no row, and its outcomes are recorded;
# 4. as the user, in their home: the demo, the install line with sudo before
#    each apt-get (as the README says for another user), the loop: it passes,
#    and each row it skips says why;
# 5. as root: .ci/run --in-debian-root (its own packages and the i386
#    architecture for 32-bit Wine, the Windows builds and their checks, the
#    Win64 and Win32 suites under the release's Wine, the number fuzzer for a
#    minute, the benchmark's number section).
# The outcomes of 3 and 5 go to WORK/records/{native,win64,win32}, the logs to
# WORK/*.log. Everything mounted (/proc, /sys, /dev, /dev/pts and the package
# cache in the root) is mounted in a mount namespace of this script's own,
# so no mount outlives it or shows outside it, and unmounted on any exit.
# The root, WORK/root, is removed at the end.
#
# Cache, outside the clone, in $FILLET_CI_CACHE (default /var/cache/fillet-ci):
# the bootstrapped root as a tarball, keyed by the suite, the mirror and the
# packages asked of debootstrap, and the packages the root downloaded.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 SUITE WORK" >&2; exit 2; }
suite=$1
work=$2
src=$(cd "$(dirname "$0")/.." && pwd)
cache=${FILLET_CI_CACHE:-/var/cache/fillet-ci}
rootfs=$work/root
user=drafter
bootstrap_packages=cmake,g++,git

# The first archive this machine's apt sources name for binary packages of
# its own release (not its security or updates suites), deb822 or one-line.
host_mirror() {
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -e "$f" ] || continue
      awk 'BEGIN { RS = ""; FS = "\n" }
        {
          types = ""; uris = ""; suites = ""
          for (i = 1; i <= NF; i++) {
            if ($i ~ /^Types:/) types = $i
            if ($i ~ /^URIs:/) uris = $i
            if ($i ~ /^Suites:/) suites = $i
          }
          if (types ~ /[[:space:]]deb([[:space:]]|$)/ && suites !~ /-security/) {
            sub(/^URIs:[[:space:]]*/, "", uris); split(uris, u, /[[:space:]]+/); print u[1]
          }
        }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -e "$f" ] || continue
      sed -E 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" && $3 !~ /-(security|updates|backports)/ { print $2 }'
    done
  } | awk '/^(https?|file):\/\// && !found { print; found = 1 }'
}

# The README's command after a marker line: the first indented line after it.
readme_command() {
  local command
  command=$(awk -v marker="<!-- $1 -->" '$0 == marker { found = 1; next }
                                          found && /^    [^ ]/ { sub(/^    /, ""); print; exit }' "$src/README.md")
  [ -n "$command" ] || { echo "README.md has no command after <!-- $1 -->" >&2; exit 1; }
  printf '%s\n' "$command"
}

if [ "${3:-}" != --in-namespace ]; then
  mkdir -p "$work"
  # A root left by an earlier run that was stopped: nothing of it is mounted
  # outside that run's namespace, so it is plain files.
  if findmnt -rn -o TARGET | grep -q -F "$(realpath -m "$rootfs")"; then
    echo "$rootfs has file systems mounted on it: not touched" >&2
    exit 1
  fi
  rm -rf "$rootfs" "$work/records"
  rc=0
  unshare --mount --propagation private "$0" "$suite" "$work" --in-namespace || rc=$?
  if findmnt -rn -o TARGET | grep -q -F "$(realpath -m "$rootfs")"; then
    echo "$rootfs still has file systems mounted on it: left as it is" >&2
    exit 1
  fi
  rm -rf "$rootfs"
  exit $rc
fi

# From here on in the namespace of our own.
step() { printf '\n== %s: %s (%ss)\n' "$suite" "$*" "$SECONDS"; }
mirror=$(host_mirror)
[ -n "$mirror" ] || { echo "no Debian archive found in this machine's apt sources" >&2; exit 1; }
demo=$(readme_command demo)
install=$(readme_command install)
loop=$(readme_command loop)
arc=$(awk '/^    ci / { sub(/^    /, ""); print; exit }' "$src/README.md")
[ -n "$arc" ] || { echo "README.md shows no arc (a line \"    ci ...\")" >&2; exit 1; }

mounted=()
unmount_all() {
  local i pid
  # Any process still running in the root (a Wine server, a test's child)
  # was started here: it ends first, found by its root directory.
  for pid in $(ls /proc | grep -x -E '[0-9]+'); do
    [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$(realpath "$rootfs")" ] && kill -KILL "$pid" 2>/dev/null || true
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  mounted=()
}
trap 'if declare -F keep_packages >/dev/null; then keep_packages; fi; unmount_all' EXIT
trap 'exit 143' TERM INT HUP
mount_in_root() {  # mount_in_root TARGET MOUNT-ARGUMENTS...
  local target=$rootfs$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}

step "a fresh root from $mirror"
mkdir -p "$cache"
key=$(printf '%s\n' "$suite" "$mirror" "$bootstrap_packages" "$(debootstrap --version)" | sha256sum | cut -c1-16)
tarball=$cache/$suite-minbase-$key.tar.zst
if [ -s "$tarball" ]; then
  echo "from the cache: $tarball"
  mkdir -p "$rootfs"
  tar -C "$rootfs" -I zstd -xf "$tarball"
else
  debootstrap --variant=minbase --include="$bootstrap_packages" "$suite" "$rootfs" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log" >&2; exit 1; }
  part=$(mktemp "$tarball.XXXXXX")
  tar -C "$rootfs" -I 'zstd -T0 -3' -cf "$part" . && mv "$part" "$tarball"
  find "$cache" -maxdepth 1 -name "$suite-minbase-*.tar.zst" ! -path "$tarball" -delete
fi
cp /etc/resolv.conf "$rootfs/etc/resolv.conf"
mount_in_root /proc -t proc proc
mount_in_root /sys --rbind /sys
mount_in_root /dev --bind /dev
mount_in_root /dev/pts --bind /dev/pts
# The packages downloaded before, linked in (the root is its own: apt locks
# its own archives, and runs beside this one keep theirs); those downloaded
# now are kept on the way out.
mkdir -p "$cache/$suite-packages" "$work/records"
# link_debs FROM TO: each package of FROM that TO lacks, hard-linked (copied
# across file systems).
link_debs() {
  local deb
  for deb in "$1"/*.deb; do
    [ -e "$deb" ] && [ ! -e "$2/${deb##*/}" ] || continue
    ln "$deb" "$2/${deb##*/}" 2>/dev/null || cp "$deb" "$2/${deb##*/}"
  done
}
link_debs "$cache/$suite-packages" "$rootfs/var/cache/apt/archives"
keep_packages() {
  as_root "apt-get autoclean -q" >/dev/null 2>&1 || true
  link_debs "$rootfs/var/cache/apt/archives" "$cache/$suite-packages" || true
}
mount_in_root /ci-out --bind "$work"
echo "$(. "$rootfs/etc/os-release" && echo "$PRETTY_NAME"), $(chroot "$rootfs" dpkg-query -W -f '${Package} ${Version}' g++)"

# The clone's files (tracked and not ignored, as they are now) into a home.
copy_clone() {
  mkdir -p "$1"
  git -C "$src" ls-files -z --cached --others --exclude-standard |
    tar -C "$src" --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C "$1" -xf -
}
# A command in the root, as root or as the user, in a login's environment.
as_root() {
  chroot "$rootfs" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c "$1" </dev/null
}
as_user() {
  chroot --userspec="$(chroot "$rootfs" id -u "$user"):$(chroot "$rootfs" id -g "$user")" "$rootfs" /usr/bin/env -i HOME="/home/$user" USER="$user" LOGNAME="$user" \
    SHELL=/bin/bash LANG=C.UTF-8 TERM=dumb PATH=/usr/local/bin:/usr/bin:/bin /bin/bash -c "$1" </dev/null
}
# The loop's log ends in CTest's count of every test passed; as root, no row
# was skipped; otherwise every skip says why, on the line after gtest's
# "Skipped" or after a row's "skipped" and its name.
check_loop() {  # check_loop LOG BUILD_DIR root|user
  local log=$1 build=$2 tests=$2/Testing/Temporary/LastTest.log
  grep -q -E '^100% tests passed, 0 tests failed out of [0-9]+$' "$log" ||
    { tail -n 40 "$log" >&2; echo "the loop did not pass every test ($log)" >&2; return 1; }
  if [ "$3" = root ]; then
    if grep -E '\[  SKIPPED \]|^skipped "' "$log" "$tests"; then
      echo "as root the loop skipped the rows above" >&2
      return 1
    fi
  else
    awk 'skip { if ($0 ~ /^[[:space:]]*$/) { print "a skip without a reason after: " skip; bad = 1 } skip = "" }
         / Skipped$/ { skip = $0 }
         /^skipped "[^"]*": *$/ { print "a skipped row without a reason: " $0; bad = 1 }
         END { exit bad }' "$tests"
    grep -h -A1 -E ' Skipped$' "$tests" | grep -v -E ' Skipped$|^--$' | sort | uniq -c | sed 's/^/  skipped: /'
    grep -h -E '^skipped "' "$tests" | sed 's/^/  /'
  fi
}

step "as root in /root: the README's demo command"
copy_clone "$rootfs/root/fillet"
chmod 0700 "$rootfs/root"
as_root "cd /root/fillet && $demo" >"$work/root-demo.log" 2>&1 || { tail -n 30 "$work/root-demo.log" >&2; exit 1; }
grep -q -F "$arc" "$work/root-demo.log" ||
  { cat "$work/root-demo.log" >&2; echo "the demo did not show the arc $arc" >&2; exit 1; }
grep -F "$arc" "$work/root-demo.log"

step "as root: the README's install line"
as_root "cd /root/fillet && $install" >"$work/root-install.log" 2>&1 || { tail -n 30 "$work/root-install.log" >&2; exit 1; }

step "as root: the README's everyday loop"
as_root "cd /root/fillet && export FILLET_RECORD_DIR=/ci-out/records/native && mkdir -p \$FILLET_RECORD_DIR && $loop" \
  >"$work/root-loop.log" 2>&1 || {
    grep -h -B3 -A12 ': Failure$' "$rootfs/root/fillet/build/Testing/Temporary/LastTest.log" | head -n 120 >&2 || true
    tail -n 30 "$work/root-loop.log" >&2
    exit 1
  }
check_loop "$work/root-loop.log" "$rootfs/root/fillet/build" root
tail -n 3 "$work/root-loop.log" | head -n 1

step "as $user in /home/$user: the demo, the install line with sudo, the everyday loop"
as_root "apt-get install -y -q sudo && (id $user >/dev/null 2>&1 || useradd -m -s /bin/bash $user) &&
         echo '$user ALL=(root) NOPASSWD: ALL' >/etc/sudoers.d/$user && chmod 0440 /etc/sudoers.d/$user" \
  >"$work/user-setup.log" 2>&1 || { tail -n 30 "$work/user-setup.log" >&2; exit 1; }
copy_clone "$rootfs/home/$user/fillet"
chroot "$rootfs" chown -R "$user:$user" "/home/$user/fillet"
as_user "cd ~/fillet && $demo" >"$work/user-demo.log" 2>&1 || { tail -n 30 "$work/user-demo.log" >&2; exit 1; }
grep -q -F "$arc" "$work/user-demo.log" || { cat "$work/user-demo.log" >&2; echo "the demo did not show the arc" >&2; exit 1; }
as_user "cd ~/fillet && ${install//apt-get /sudo apt-get }" >"$work/user-install.log" 2>&1 ||
  { tail -n 30 "$work/user-install.log" >&2; exit 1; }
# The user's loop beside the Windows part that follows.
as_user "cd ~/fillet && $loop" >"$work/user-loop.log" 2>&1 & user_loop=$!

step "as root: .ci/run --in-debian-root"
rc=0
as_root "cd /root/fillet && FILLET_NATIVE_RECORDS=/ci-out/records/native CI=true bash .ci/run --in-debian-root" \
  >"$work/ci-run.log" 2>&1 || rc=$?
user_rc=0
wait $user_loop || user_rc=$?
sed -n '/^== Windows suites/,$p' "$work/ci-run.log" | grep -E '^(== |-- win|win(32|64)|fillet|number: |   )' || true
[ "$rc" = 0 ] || { tail -n 80 "$work/ci-run.log" >&2; echo ".ci/run --in-debian-root failed ($work/ci-run.log)" >&2; exit 1; }
cp -r "$rootfs/root/fillet/build-ci/records/win64" "$rootfs/root/fillet/build-ci/records/win32" "$work/records/"

step "as $user: the loop's end"
if [ "$user_rc" != 0 ]; then
  grep -h -B3 -A12 ': Failure$' "$rootfs/home/$user/fillet/build/Testing/Temporary/LastTest.log" | head -n 120 >&2 || true
  tail -n 30 "$work/user-loop.log" >&2
  echo "the loop failed for $user" >&2
  exit 1
fi
check_loop "$work/user-loop.log" "$rootfs/home/$user/fillet/build" user
tail -n 3 "$work/user-loop.log" | head -n 1

step "done"
