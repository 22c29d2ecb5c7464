#!/usr/bin/env bash
# Every test: configures, builds and runs the host, host-asan, host-tsan and
# win32 test suites (the last under Wine, headless) with their presets. Stops at the
# first suite that fails, with a non-zero exit status. QXTOUCH_JOBS, if set,
# caps the parallel build and test jobs (the presets' own counts otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

for preset in host host-asan host-tsan win32; do
    echo "==== $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset" ${QXTOUCH_JOBS:+-j "$QXTOUCH_JOBS"}
    if ! ctest --preset "$preset" ${QXTOUCH_JOBS:+-j "$QXTOUCH_JOBS"}; then
        echo "==== $preset: tests failed" >&2
        exit 1
    fi
done
echo "==== all test suites passed"
