#!/usr/bin/env bash
# The main job: builds qxtouch.dll with its import libraries, qxtouch-capture.exe,
# qxtouch-calibrate.exe and the sample client touch-demo.exe for 32-bit Windows
# (mingw-w64 cross build, preset win32) and for 64-bit Windows (preset win64),
# and the host library with the tools on the simulated desktop (preset host),
# says where they are, then replays one example recording through the host
# library: its gestures, and a picture of the desktop. QXTOUCH_JOBS, if set,
# caps the parallel build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

for arch in win32 win64; do
    cmake --preset "$arch"
    cmake --build --preset "$arch" --target qxtouch qxtouch-capture qxtouch-calibrate qxtouch-replay touch-demo \
        ${QXTOUCH_JOBS:+-j "$QXTOUCH_JOBS"}
done
cmake --preset host
cmake --build --preset host --target qxtouch qxtouch-replay qxtouch-capture qxtouch-make-recordings ${QXTOUCH_JOBS:+-j "$QXTOUCH_JOBS"}

# One line of the list: what, then where, in two columns.
row() { printf '%-23s%s\n' "$1" "$2"; }
host_lib=$(find "$PWD/build/host" -name libqxtouch.a -print -quit)
echo
row "public header" "$PWD/include/qxtouch.h"
for arch in win32 win64; do
    bin=$PWD/build/$arch/bin
    case $arch in win32) label="32-bit (x86)" ;; *) label="64-bit (x64)" ;; esac
    echo
    echo "$label:"
    row "qxtouch.dll" "$bin/qxtouch.dll"
    row "its debug file" "$bin/qxtouch.dll.debug"
    row "import libraries" "$bin/libqxtouch.dll.a (MinGW), $bin/qxtouch.lib (MSVC)"
    row "qxtouch-capture.exe" "$bin/qxtouch-capture.exe"
    row "qxtouch-calibrate.exe" "$bin/qxtouch-calibrate.exe"
    row "qxtouch-replay.exe" "$bin/qxtouch-replay.exe"
    row "touch-demo.exe" "$PWD/build/$arch/examples/touch-demo/touch-demo.exe (qxtouch.dll beside it)"
done
echo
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
