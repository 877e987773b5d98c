#!/usr/bin/env bash
# Saves a picture of every window of the till: for each screen size it stages a fresh demo
# (scripts/run.sh) under a virtual X server (Xvfb), drives the till from the keyboard as a
# cashier would (corvane_screens, whose script lists the windows) and saves one PNG per window
# in build/screens/<width>x<height>/. Steps where the keyboard focus was lost are reported.
#
# Usage: scripts/screens.sh [WIDTHxHEIGHT ...]   (default: 1366x768 1920x1080)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1366x768 1920x1080)

"$here/scripts/setup.sh"
status=0
for size in "${sizes[@]}"; do
  out="$here/build/screens/$size"
  demo="$here/build/screens/demo-$size"
  rm -rf "$out" "$demo"
  mkdir -p "$out"
  echo "== $size: pictures in $out"
  # A port of its own for the demo's tax-authority simulator, so a running demo is not disturbed.
  port=$(( 20000 + RANDOM % 20000 ))
  if ! CORVANE_DEMO_DIR="$demo" CORVANE_DEMO_PROGRAM=corvane_screens CORVANE_DEMO_SEFAZ_PORT="$port" \
      xvfb-run -a -s "-screen 0 ${size}x24 -dpi 96" "$here/scripts/run.sh" "$out"; then
    echo "== $size: some windows were not reached or lost the keyboard focus (see above)"
    status=1
  fi
done
exit $status
