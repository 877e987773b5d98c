#!/usr/bin/env bash
# Configures and builds the tree.
# Usage: scripts/build.sh <build folder> <build type> [target ...]
# With targets only those (and what they need) are built; without, everything: the program,
# the tests and the benchmarks. CORVANE_JOBS sets the parallel jobs (default: every core).
# The compiler's output goes to <build folder>/build.log; the progress is shown now and then,
# and the log's errors on failure.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build/release}"
type="${2:-Release}"
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
jobs="${CORVANE_JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Paths are hashed relative to the checkout, so a second checkout of the tree (a git worktree)
# reuses what the first one compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$here")}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
mkdir -p "$build"
if [ ! -f "$build/build.ninja" ]; then
  echo "Configuring $build ($type) ..."
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" > "$build/configure.log" 2>&1 \
    || { tail -n 40 "$build/configure.log"; exit 1; }
fi
what="everything"
[ ${#targets[@]} -gt 0 ] && what="${targets[*]}"
echo "Building $what in $build with $jobs jobs (log: $build/build.log) ..."
args=(--build "$build" -j "$jobs")
[ ${#targets[@]} -gt 0 ] && args+=(--target "${targets[@]}")
# Ninja's "[done/total]" lines become a progress line at every tenth of the work.
if ! cmake "${args[@]}" 2>&1 | tee "$build/build.log" | awk '
    match($0, /^\[[0-9]+\/[0-9]+\]/) {
      split(substr($0, 2, RLENGTH - 2), n, "/")
      step = int(10 * n[1] / n[2])
      if (n[2] >= 30 && step > shown) { shown = step; printf "  %d%% (%d of %d steps)\n", 10 * step, n[1], n[2]; fflush() }
    }'; then
  grep -E -A5 'error|FAILED' "$build/build.log" | head -n 80
  exit 1
fi
echo "Built."
