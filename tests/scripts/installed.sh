#!/bin/sh
# Installs the built programs into a scratch root and runs them from there on
# the bundled 5000-sector sample.
#
#   installed.sh destdir BUILD_DIR EXAMPLES_DIR   cmake --install with DESTDIR
#   installed.sh deb BUILD_DIR EXAMPLES_DIR       cpack's .deb, unpacked
#
# Exits 77 (skipped) when the Debian packaging tools are missing.
set -eu
mode=$1 build=$2 examples=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarnook-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root

fail() { echo "FAIL: $*"; exit 1; }

case $mode in
  destdir)
    DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/log" ||
      { cat "$scratch/log"; fail "cmake --install"; }
    ;;
  deb)
    for tool in cpack dpkg-deb; do
      command -v $tool >/dev/null || { echo "no $tool: skipped"; exit 77; }
    done
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" \
      >"$scratch/log" 2>&1 || { cat "$scratch/log"; fail "cpack"; }
    set -- "$scratch"/pkg/zarnook_*.deb
    [ -f "$1" ] || fail "no package was built"
    deb=$1
    for field in Package Version Maintainer Depends Description; do
      [ -n "$(dpkg-deb -f "$deb" $field)" ] || fail "no $field field"
    done
    dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "libc6 not a dependency"
    dpkg-deb -x "$deb" "$root"
    ;;
  *) fail "unknown mode $mode" ;;
esac

for file in bin/zarnook bin/zarnook-graph share/man/man1/zarnook.1 \
  share/man/man1/zarnook-graph.1; do
  [ -f "$root/usr/$file" ] || fail "/usr/$file was not installed"
done
[ -x "$root/usr/bin/zarnook" ] || fail "zarnook is not executable"

# The installed program searches the sample exactly as the built one does.
run() {
  mkdir -p "$scratch/$1" && cd "$scratch/$1" &&
    "$2" /m6 /x25 /n5000 "/s$examples/sectors.txt" /obubbles.lst </dev/null \
      >out.txt || fail "$2 ended with status $?"
}
run installed "$root/usr/bin/zarnook"
run built "$build/zarnook"
cd "$scratch"
grep -q '^Number of bubbles found: 44$' installed/out.txt ||
  fail "the installed zarnook did not find the sample's 44 bubbles"
[ "$(head -n 1 installed/bubbles.lst)" = "7-sector bubble with entrance at 48." ] ||
  fail "the report does not start with the sample's first bubble"
cmp -s installed/bubbles.lst built/bubbles.lst ||
  fail "the installed and the built zarnook wrote different reports"
cmp -s installed/out.txt built/out.txt ||
  fail "the installed and the built zarnook printed different output"

"$root/usr/bin/zarnook-graph" --largest installed/bubbles.lst >largest.dot ||
  fail "the installed zarnook-graph failed"
grep -q 'label="23-sector bubble with entrance at 1223"' largest.dot ||
  fail "zarnook-graph did not draw the sample's largest bubble"
# zarnook-atlas, installed whenever it was built, lists the same bubbles.
if [ -f "$build/tools/zarnook-atlas" ]; then
  [ -x "$root/usr/bin/zarnook-atlas" ] || fail "zarnook-atlas was not installed"
  [ -f "$root/usr/share/man/man1/zarnook-atlas.1" ] ||
    [ -f "$root/usr/share/man/man1/zarnook-atlas.1.gz" ] ||
    fail "the manual page of zarnook-atlas was not installed"
  "$root/usr/bin/zarnook-atlas" --sectors "$examples/sectors.txt" --json \
    installed/bubbles.lst >atlas.json || fail "the installed zarnook-atlas failed"
  [ "$(grep -o '"entrances"' atlas.json | wc -l)" -eq 44 ] ||
    fail "zarnook-atlas did not list the sample's 44 bubbles"
fi
echo "installed ($mode): zarnook found the sample's 44 bubbles"
