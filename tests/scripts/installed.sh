#!/bin/sh
# Installs the built programs into a scratch root and runs them from there on
# the bundled 5000-sector sample, as it is installed.
#
#   installed.sh destdir BUILD_DIR EXAMPLES_DIR   cmake --install with DESTDIR
#   installed.sh deb BUILD_DIR EXAMPLES_DIR       cpack's .deb, unpacked
#   installed.sh lintian BUILD_DIR EXAMPLES_DIR   cpack's .deb, checked by
#                                                 lintian
#
# Exits 77 (skipped) when the Debian packaging tools, or lintian, are
# missing.
set -eu
mode=$1 build=$2 examples=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarnook-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root

fail() { echo "FAIL: $*"; exit 1; }

# Builds the package into $scratch/pkg and sets $deb to it.
build_deb() {
  for tool in cpack dpkg-deb; do
    command -v $tool >/dev/null || { echo "no $tool: skipped"; exit 77; }
  done
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" \
    >"$scratch/log" 2>&1 || { cat "$scratch/log"; fail "cpack"; }
  set -- "$scratch"/pkg/zarnook_*.deb
  [ -f "$1" ] || fail "no package was built"
  deb=$1
}

case $mode in
  destdir)
    DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/log" ||
      { cat "$scratch/log"; fail "cmake --install"; }
    ;;
  deb)
    build_deb
    for field in Package Version Maintainer Depends Description; do
      [ -n "$(dpkg-deb -f "$deb" $field)" ] || fail "no $field field"
    done
    dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "libc6 not a dependency"
    dpkg-deb -x "$deb" "$root"
    ;;
  lintian)
    command -v lintian >/dev/null || { echo "no lintian: skipped"; exit 77; }
    build_deb
    # Every tag is shown; errors and warnings fail. The tags that stay are
    # overridden in the package, each with its reason.
    status=0
    lintian --info --display-info --pedantic --fail-on error,warning \
      "$deb" >"$scratch/lint" 2>&1 || status=$?
    grep -v 'running with root privileges' "$scratch/lint" || true
    [ $status -eq 0 ] || fail "lintian found errors or warnings in the package"
    echo "lintian: the package is clean"
    exit 0
    ;;
  *) fail "unknown mode $mode" ;;
esac

doc=$root/usr/share/doc/zarnook
for file in bin/zarnook bin/zarnook-graph share/man/man1/zarnook.1.gz \
  share/man/man1/zarnook-graph.1.gz share/doc/zarnook/copyright \
  share/doc/zarnook/changelog.gz; do
  [ -f "$root/usr/$file" ] || fail "/usr/$file was not installed"
done
[ -x "$root/usr/bin/zarnook" ] || fail "zarnook is not executable"
for page in zarnook zarnook-graph; do
  gzip -dc "$root/usr/share/man/man1/$page.1.gz" |
    cmp -s - "$examples/../man/$page.1" ||
    fail "/usr/share/man/man1/$page.1.gz is not the manual page compressed"
done
for file in README.md sectors.txt plots.txt sample.db; do
  cmp -s "$doc/examples/$file" "$examples/$file" ||
    fail "/usr/share/doc/zarnook/examples/$file is not the bundled $file"
done
gzip -dc "$doc/changelog.gz" | head -n 1 | grep -q '^zarnook (' ||
  fail "the changelog does not start with the package's entry"

# The installed program searches the installed sample exactly as the built
# one searches the bundled sample.
run() {
  mkdir -p "$scratch/$1" && cd "$scratch/$1" &&
    "$2" /m6 /x25 /n5000 "/s$3/sectors.txt" /obubbles.lst </dev/null \
      >out.txt || fail "$2 ended with status $?"
}
run installed "$root/usr/bin/zarnook" "$doc/examples"
run built "$build/zarnook" "$examples"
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
  gzip -dc "$root/usr/share/man/man1/zarnook-atlas.1.gz" |
    cmp -s - "$examples/../man/zarnook-atlas.1" ||
    fail "/usr/share/man/man1/zarnook-atlas.1.gz is not the manual page compressed"
  "$root/usr/bin/zarnook-atlas" --sectors "$doc/examples/sectors.txt" --json \
    installed/bubbles.lst >atlas.json || fail "the installed zarnook-atlas failed"
  [ "$(grep -o '"entrances"' atlas.json | wc -l)" -eq 44 ] ||
    fail "zarnook-atlas did not list the sample's 44 bubbles"
fi
echo "installed ($mode): zarnook found the sample's 44 bubbles"
