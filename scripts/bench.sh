#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them: five rounds each, the benchmarks of one program
# interleaved at random, the medians printed. Each benchmark prints its ratio against the bare
# side measured in the same run and the write calls per operation where it has them.
# Usage: scripts/bench.sh [benchmark program ...]   (default: every bench_* program)
# Run it on a quiet machine: the wall times follow the load; the CPU and write counts less so.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
build="$here/build/release"
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  programs=($(sed -n 's/^corvane_benchmark(\(bench_[a-z_]*\).*/\1/p' "$here"/bench/*.cmake | sort))
fi
# The test certificates the emission benchmarks sign with are made by the emission tests.
"$here/scripts/build.sh" "$build" Release "${programs[@]}" test_nfce_emission
export QT_QPA_PLATFORM=offscreen TZ=America/Sao_Paulo
"$build/tests/test_nfce_emission" --gtest_filter='CertificadoTest.EveryStrategy*' > /dev/null
for p in "${programs[@]}"; do
  echo "== $p"
  "$build/bench/$p" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true 2>&1 | grep -E '_median|^Benchmark|ERROR' || true
done
