#!/usr/bin/env bash
# The main job: builds qxtouch.dll with its import library, qxtouch-capture.exe,
# qxtouch-calibrate.exe and the sample client touch-demo.exe (mingw-w64 cross build, preset win32),
# and the host library with the tools on the simulated desktop (preset host),
# says where they are, then replays one example recording through the host
# library: its gestures, and a picture of the desktop. QXTOUCH_JOBS, if set,
# caps the parallel build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset win32
cmake --build --preset win32 --target qxtouch qxtouch-capture qxtouch-calibrate qxtouch-replay touch-demo ${QXTOUCH_JOBS:+-j "$QXTOUCH_JOBS"}
cmake --preset host
cmake --build --preset host --target qxtouch qxtouch-replay qxtouch-capture qxtouch-make-recordings ${QXTOUCH_JOBS:+-j "$QXTOUCH_JOBS"}

win32_bin=$PWD/build/win32/bin
# One line of the list: what, then where, in two columns.
row() { printf '%-23s%s\n' "$1" "$2"; }
host_lib=$(find "$PWD/build/host" -name libqxtouch.a -print -quit)
echo
row "qxtouch.dll" "$win32_bin/qxtouch.dll"
row "its debug file" "$win32_bin/qxtouch.dll.debug"
row "import libraries" "$win32_bin/libqxtouch.dll.a (MinGW), $win32_bin/qxtouch.lib (MSVC)"
row "public header" "$PWD/include/qxtouch.h"
row "qxtouch-capture.exe" "$win32_bin/qxtouch-capture.exe"
row "qxtouch-calibrate.exe" "$win32_bin/qxtouch-calibrate.exe"
row "qxtouch-replay.exe" "$win32_bin/qxtouch-replay.exe"
row "touch-demo.exe" "$PWD/build/win32/examples/touch-demo/touch-demo.exe (qxtouch.dll beside it)"
row "host library" "${host_lib:-not found}"
row "host tools" "$PWD/build/host/tools/capture/qxtouch-capture, $PWD/build/host/tools/make-recordings/qxtouch-make-recordings"

# An L-shaped stroke, right and then up: its samples bow below the chord
# from its first to its last, which makes it GESTURE_UP_RIGHT_BELOW.
replay=$PWD/build/host/tools/replay/qxtouch-replay
example=examples/recordings/right-then-up.jsonl
echo
row "qxtouch-replay" "$replay"
echo
echo "\$ qxtouch-replay --only gestures --svg build/replay-example.svg $example"
"$replay" --only gestures --svg build/replay-example.svg "$example"
echo
row "picture of it" "$PWD/build/replay-example.svg"
