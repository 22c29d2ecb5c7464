#!/usr/bin/env bash
# Makes the Windows package, build/qxtouch-<version>-<platform>.zip (win32
# for the win32 preset's build): whatever the build installs (the DLL, both
# import libraries, the header, the CMake and pkg-config files, the programs,
# the integrator's documents and the example registry entries), under one
# folder qxtouch-<version>-<platform>/, with the README for Windows users, the
# LICENSE, docs/ and examples/ at its top. The version and the platform are the
# build tree's, read from its cache.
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
platform=$(sed -n 's/^QXTOUCH_PACKAGE_PLATFORM:INTERNAL=//p' "$build_dir/CMakeCache.txt")
if [ -z "$platform" ]; then
    echo "package: $build_dir is no Windows build (its cache names no package platform)" >&2
    exit 1
fi
name=qxtouch-$version-$platform
output=${output:-build/$name.zip}
mkdir -p "$(dirname "$output")"
output=$(cd "$(dirname "$output")" && pwd)/$(basename "$output")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build_dir" --prefix "$stage/$name" >/dev/null
# A Windows user opens the folder, not share/doc: the README, the licence,
# the documents and the examples go to the top of it.
docdir=$stage/$name/share/doc/qxtouch
mv "$docdir"/* "$stage/$name/"
rmdir "$docdir" "$stage/$name/share/doc"
rmdir "$stage/$name/share" 2>/dev/null || true

rm -f "$output"
(cd "$stage" && zip -q -r -X "$output" "$name")
echo "package: $output"
