#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
# The last line printed is CTest's summary.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
build="$here/build/test"
"$here/scripts/build.sh" "$build" RelWithDebInfo
export QT_QPA_PLATFORM=offscreen
export TZ=America/Sao_Paulo
cd "$build"
set +e
ctest --output-on-failure -j "$(nproc)" --timeout 300 > ctest.log 2>&1
status=$?
set -e
grep -E -v '^\s*[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' ctest.log | tail -n 60
# CTest's own summary line comes last.
grep -E '^[0-9]+% tests passed' ctest.log | tail -n 1
exit $status
