#!/usr/bin/env bash
# Makes the Windows packages, one zip per architecture:
# build/qxtouch-<version>-win32.zip for the 32-bit DLL and
# build/qxtouch-<version>-win64.zip for the 64-bit one. Each holds whatever
# its build installs (the DLL, both import libraries, the header, the CMake
# and pkg-config files, the programs, the integrator's documents and the
# example registry entries), under one folder qxtouch-<version>-<arch>/, with
# the README for Windows users, the LICENSE, docs/ and examples/ at its top.
# The version and the architecture are the build tree's, read from its cache.
#
#   scripts/package.sh [--arch win32|win64] [--no-build] [--build-dir DIR] [--output FILE]
#
# Without --arch or --build-dir both are made. --no-build packages the build
# tree as it is (the tests use it); otherwise the arch's preset is configured
# and built first. QXTOUCH_JOBS, if set, caps the parallel build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

arch=
build_dir=
output=
build=1
while [ $# -gt 0 ]; do
    case $1 in
    --arch) arch=${2:?--arch needs win32 or win64}; shift ;;
    --no-build) build=0 ;;
    --build-dir) build_dir=${2:?--build-dir needs a directory}; shift ;;
    --output) output=${2:?--output needs a file name}; shift ;;
    *) echo "usage: $0 [--arch win32|win64] [--no-build] [--build-dir DIR] [--output FILE]" >&2; exit 2 ;;
    esac
    shift
done
case $arch in
"" | win32 | win64) ;;
*) echo "package: --arch is win32 or win64, not $arch" >&2; exit 2 ;;
esac

if [ -z "$arch" ] && [ -z "$build_dir" ]; then
    if [ -n "$output" ]; then
        echo "package: --output names one zip: give --arch or --build-dir with it" >&2
        exit 2
    fi
    for one in win32 win64; do
        again=(--arch "$one")
        [ "$build" = 1 ] || again+=(--no-build)
        bash "$0" "${again[@]}"
    done
    exit 0
fi
build_dir=${build_dir:-build/$arch}

if [ "$build" = 1 ]; then
    bash scripts/install-deps.sh
    cmake --preset "${arch:-win32}"
    cmake --build --preset "${arch:-win32}" ${QXTOUCH_JOBS:+-j "$QXTOUCH_JOBS"}
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
if [ -z "$version" ]; then
    echo "package: no project version in $build_dir/CMakeCache.txt; configure it first" >&2
    exit 1
fi
tree_arch=$(sed -n 's/^QXTOUCH_WINDOWS_ARCH:INTERNAL=//p' "$build_dir/CMakeCache.txt")
if [ -z "$tree_arch" ] || { [ -n "$arch" ] && [ "$arch" != "$tree_arch" ]; }; then
    echo "package: $build_dir is not a ${arch:-Windows} build tree" >&2
    exit 1
fi
name=qxtouch-$version-$tree_arch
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
