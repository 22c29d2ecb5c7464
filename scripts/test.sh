#!/usr/bin/env bash
# Every test: configures, builds and runs the host, host-asan, host-tsan,
# win32 and win64 test suites (the last two under Wine, headless: the 32-bit
# build in a 32-bit prefix, the 64-bit one under wine64 in a 64-bit prefix)
# with their presets, then
# builds the host-fuzz preset and gives each fuzz target a short run from its
# seed corpus. Stops at the first suite that fails, with a non-zero exit
# status. Tests run as many at once as this process may use cores (at most
# four under Wine, where each test starts its own Wine processes);
# QXTOUCH_JOBS, if set, caps the parallel build and test jobs instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# nproc counts the cores this process may run on (taskset narrows it).
cores=$(nproc)
for preset in host host-asan host-tsan win32 win64; do
    echo "==== $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset" ${QXTOUCH_JOBS:+-j "$QXTOUCH_JOBS"}
    test_jobs=${QXTOUCH_JOBS:-$cores}
    case $preset in win32 | win64) wine=1 ;; *) wine=0 ;; esac
    if [ "$wine" = 1 ] && [ -z "${QXTOUCH_JOBS:-}" ] && [ "$test_jobs" -gt 4 ]; then test_jobs=4; fi
    if ! ctest --preset "$preset" -j "$test_jobs"; then
        echo "==== $preset: tests failed" >&2
        exit 1
    fi
done
# The C# and Python bindings, built into the host suite above, once more
# with their output shown, and required: a missing mono or pytest fails here
# instead of skipping.
echo "==== bindings"
if ! QXTOUCH_BINDINGS_REQUIRED=1 ctest --preset host -L bindings -V; then
    echo "==== bindings: tests failed" >&2
    exit 1
fi
# Fuzz smoke runs: QXTOUCH_FUZZ_SECONDS each (20 unless set). New inputs and
# any crash go to a scratch directory, so the seed corpora stay as committed.
echo "==== host-fuzz"
cmake --preset host-fuzz
cmake --build --preset host-fuzz ${QXTOUCH_JOBS:+-j "$QXTOUCH_JOBS"}
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for target in report_path recording_reader classifier raw_input; do
    echo "==== fuzz $target"
    mkdir -p "$scratch/$target"
    seeds=()
    if [ -d "tests/fuzz/corpus/$target" ]; then seeds=("tests/fuzz/corpus/$target"); fi
    if ! "build/host-fuzz/tests/fuzz/qxtouch_${target}_fuzz" -max_total_time="${QXTOUCH_FUZZ_SECONDS:-20}" \
        -print_final_stats=1 -artifact_prefix="$scratch/$target-" "$scratch/$target" "${seeds[@]}"; then
        echo "==== fuzz $target: failed, input kept in $scratch" >&2
        trap - EXIT
        exit 1
    fi
done
echo "==== all test suites passed"
