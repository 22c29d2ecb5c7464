#!/usr/bin/env bash
# The main job: builds qxtouch.dll with its import library (mingw-w64 cross
# build, preset win32) and the host library on the simulated desktop (preset
# host), and says where they are. QXTOUCH_JOBS, if set, caps the parallel
# build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset win32
cmake --build --preset win32 --target qxtouch ${QXTOUCH_JOBS:+-j "$QXTOUCH_JOBS"}
cmake --preset host
cmake --build --preset host --target qxtouch ${QXTOUCH_JOBS:+-j "$QXTOUCH_JOBS"}

win32_bin=$PWD/build/win32/bin
host_lib=$(find "$PWD/build/host" -name libqxtouch.a -print -quit)
echo
echo "qxtouch.dll          $win32_bin/qxtouch.dll"
echo "import library       $win32_bin/libqxtouch.dll.a (also $win32_bin/qxtouch.lib)"
echo "public header        $PWD/include/qxtouch.h"
echo "host library         ${host_lib:-not found}"
