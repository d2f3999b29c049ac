#!/bin/sh
# Runs the atlas's page tests (tests/browser) in headless Chromium, driven by
# puppeteer-core from npm. Exits 77 (skipped), saying why, when Chromium,
# Node.js or puppeteer-core (`npm ci` in tests/browser) is missing; with
# ZARNOOK_REQUIRE_BROWSER=1 (as in CI) a missing piece fails instead.
set -eu
dir=$(cd "$(dirname "$0")/../browser" && pwd)
CHROMIUM=${CHROMIUM:-/usr/bin/chromium}
export CHROMIUM

missing() {
  if [ "${ZARNOOK_REQUIRE_BROWSER:-0}" = 1 ]; then
    echo "$1: the browser tests cannot run"
    exit 1
  fi
  echo "$1: the browser tests were skipped"
  exit 77
}
[ -x "$CHROMIUM" ] || missing "no Chromium at $CHROMIUM (Debian: chromium)"
command -v node >/dev/null || missing "no Node.js (Debian: nodejs)"
[ -d "$dir/node_modules/puppeteer-core" ] ||
  missing "puppeteer-core is not installed (run npm ci in tests/browser)"
exec node --test --test-concurrency=1 "$dir/atlas.test.mjs" "$dir/drawing.test.mjs" \
  "$dir/home.test.mjs"
