#!/bin/sh
# Renders each manual page with every groff warning on: any warning fails.
# Exits 77 (skipped) when groff is missing.
set -eu
command -v groff >/dev/null || { echo "no groff: skipped"; exit 77; }
status=0
for page in "$@"; do
  warnings=$(groff -man -Tutf8 -ww "$page" 2>&1 >/dev/null) || status=1
  if [ -n "$warnings" ]; then
    echo "$page:"
    echo "$warnings"
    status=1
  fi
done
exit $status
