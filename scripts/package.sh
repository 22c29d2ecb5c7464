#!/usr/bin/env bash
# Makes the Windows package, build/qxtouch-<version>-win32.zip: whatever the
# win32 build installs (the DLL, both import libraries, the header, the CMake
# and pkg-config files, the programs), under one folder qxtouch-<version>-win32/,
# with the README for Windows users and the LICENSE at its top. The version is
# the project's, read from the build tree's cache.
#
#   scripts/package.sh [--no-build] [--build-dir DIR] [--output FILE]
#
# --no-build packages the build tree as it is (the tests use it); otherwise
# the win32 preset is configured and built first. QXTOUCH_JOBS, if set, caps
# the parallel build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build/win32
output=
build=1
while [ $# -gt 0 ]; do
    case $1 in
    --no-build) build=0 ;;
    --build-dir) build_dir=${2:?--build-dir needs a directory}; shift ;;
    --output) output=${2:?--output needs a file name}; shift ;;
    *) echo "usage: $0 [--no-build] [--build-dir DIR] [--output FILE]" >&2; exit 2 ;;
    esac
    shift
done

if [ "$build" = 1 ]; then
    bash scripts/install-deps.sh
    cmake --preset win32
    cmake --build --preset win32 ${QXTOUCH_JOBS:+-j "$QXTOUCH_JOBS"}
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
if [ -z "$version" ]; then
    echo "package: no project version in $build_dir/CMakeCache.txt; configure it first" >&2
    exit 1
fi
name=qxtouch-$version-win32
output=${output:-build/$name.zip}
mkdir -p "$(dirname "$output")"
output=$(cd "$(dirname "$output")" && pwd)/$(basename "$output")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build_dir" --prefix "$stage/$name" >/dev/null
# A Windows user opens the folder, not share/doc: the README and the licence
# go to the top of it.
docdir=$stage/$name/share/doc/qxtouch
mv "$docdir"/* "$stage/$name/"
rmdir "$docdir" "$stage/$name/share/doc"
rmdir "$stage/$name/share" 2>/dev/null || true

rm -f "$output"
(cd "$stage" && zip -q -r -X "$output" "$name")
echo "package: $output"
