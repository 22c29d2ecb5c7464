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
host_lib=$(find "$PWD/build/host" -name libqxtouch.a -print -quit)
echo
echo "qxtouch.dll          $win32_bin/qxtouch.dll"
echo "its debug file       $win32_bin/qxtouch.dll.debug"
echo "import libraries     $win32_bin/libqxtouch.dll.a (MinGW), $win32_bin/qxtouch.lib (MSVC)"
echo "public header        $PWD/include/qxtouch.h"
echo "qxtouch-capture.exe  $win32_bin/qxtouch-capture.exe"
echo "qxtouch-calibrate.exe $win32_bin/qxtouch-calibrate.exe"
echo "qxtouch-replay.exe   $win32_bin/qxtouch-replay.exe"
echo "touch-demo.exe       $PWD/build/win32/examples/touch-demo/touch-demo.exe (qxtouch.dll beside it)"
echo "host library         ${host_lib:-not found}"
echo "host tools           $PWD/build/host/tools/capture/qxtouch-capture, $PWD/build/host/tools/make-recordings/qxtouch-make-recordings"

# An L-shaped stroke, right and then up: its samples bow below the chord
# from its first to its last, which makes it GESTURE_UP_RIGHT_BELOW.
replay=$PWD/build/host/tools/replay/qxtouch-replay
example=examples/recordings/right-then-up.jsonl
echo
echo "qxtouch-replay       $replay"
echo
echo "\$ qxtouch-replay --only gestures --svg build/replay-example.svg $example"
"$replay" --only gestures --svg build/replay-example.svg "$example"
echo
echo "picture of it        $PWD/build/replay-example.svg"
