#!/usr/bin/env bash
# Writes examples/recordings/*.jsonl again from the strokes described in
# tools/make-recordings/examples.cpp (host preset). The expected replay
# outputs beside them (*.expected.jsonl) are written by hand and are not
# touched. QXTOUCH_JOBS, if set, caps the parallel build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset host >/dev/null
cmake --build --preset host --target qxtouch-make-recordings ${QXTOUCH_JOBS:+-j "$QXTOUCH_JOBS"}
build/host/tools/make-recordings/qxtouch-make-recordings --out examples/recordings
