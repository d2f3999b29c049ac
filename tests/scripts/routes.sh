#!/bin/sh
# Runs the tests of the page's route finder (tools/atlas/page/routes.js)
# in Node.js, against zarnook-atlas's own routes. Exits 77 (skipped),
# saying why, when Node.js is missing; with ZARNOOK_REQUIRE_BROWSER=1 (as
# in CI) a missing Node.js fails instead.
set -eu
dir=$(cd "$(dirname "$0")/../browser" && pwd)
if ! command -v node >/dev/null; then
  if [ "${ZARNOOK_REQUIRE_BROWSER:-0}" = 1 ]; then
    echo "no Node.js (Debian: nodejs): the route finder's tests cannot run"
    exit 1
  fi
  echo "no Node.js (Debian: nodejs): the route finder's tests were skipped"
  exit 77
fi
exec node --test "$dir/routes.test.mjs"
