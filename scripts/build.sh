#!/usr/bin/env bash
# Configures and builds the tree. Usage: scripts/build.sh <build folder> <build type>
# The compiler's output goes to <build folder>/build.log; its tail is shown on failure.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build/release}"
type="${2:-Release}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
mkdir -p "$build"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" > "$build/configure.log" 2>&1 \
    || { tail -n 40 "$build/configure.log"; exit 1; }
fi
echo "Building in $build ..."
if ! cmake --build "$build" -j "$(nproc)" > "$build/build.log" 2>&1; then
  grep -E -A5 'error|FAILED' "$build/build.log" | head -n 80
  exit 1
fi
