#!/usr/bin/env bash
# Builds the readers of outside data (the programs of fuzz/: the distribution answer's documents,
# the companion order module's files) with the address and undefined-behaviour sanitizers, and
# runs each over the inputs that once crashed or exhausted it, kept in the test suite's
# data/leitores folders. A sanitizer's finding or a crash ends the script with an error.
# Usage: scripts/sanitizers.sh [build folder]   (default build/sanitizers; clang++ when there is
# one, else g++; CORVANE_JOBS sets the parallel jobs). Not part of the suite: it builds apart.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build/sanitizers}"
jobs="${CORVANE_JOBS:-$(nproc)}"
cxx="$(command -v clang++ || command -v g++)"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$here")}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all"

mkdir -p "$build"
if [ ! -f "$build/build.ninja" ]; then
  echo "Configuring $build with $cxx ..."
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="$sanitizers -fno-omit-frame-pointer -O1" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
    -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCHMARKS=OFF -DCORVANE_BUILD_LEITORES=ON \
    > "$build/configure.log" 2>&1 || { tail -n 40 "$build/configure.log"; exit 1; }
fi
echo "Building the readers with the sanitizers ..."
cmake --build "$build" -j "$jobs" --target leitor_distribuicao leitor_modulo > "$build/build.log" 2>&1 \
  || { grep -E -A5 'error|FAILED' "$build/build.log" | head -n 60; exit 1; }

# Qt keeps some memory to the end of the process: leaks are not what is looked for here.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
"$build/fuzz/leitor_distribuicao" "$here"/tests/nfce/emission/data/leitores/*
"$build/fuzz/leitor_modulo" "$here"/tests/sale/data/leitores/*
echo "No finding."
