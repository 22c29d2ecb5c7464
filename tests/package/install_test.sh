#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and checks that the package's
# files are there. Other programs of the project may install beside them, so
# this looks for these files rather than for these alone.
#
#   install_test.sh BUILD_DIR PREFIX [PROGRAM...]
#
# PROGRAM names a program the tree builds, relative to the prefix
# (bin/qxtouch-replay.exe); empty arguments are ignored.
set -euo pipefail
build=$1
prefix=$2
shift 2
programs=()
for program in "$@"; do
    if [ -n "$program" ]; then programs+=("$program"); fi
done

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
    bin/qxtouch.dll
    include/qxtouch.h
    lib/libqxtouch.dll.a
    lib/qxtouch.lib
    lib/cmake/qxtouch/qxtouchConfig.cmake
    lib/cmake/qxtouch/qxtouchConfigVersion.cmake
    lib/pkgconfig/qxtouch.pc
    share/doc/qxtouch/README.md
    share/doc/qxtouch/docs/configuration.md
    share/doc/qxtouch/examples/configuration/second-monitor.reg
    "${programs[@]}"
)
failures=0
for file in "${expected[@]}"; do
    if [ ! -s "$prefix/$file" ]; then
        echo "install: $file is missing or empty" >&2
        failures=$((failures + 1))
    fi
done
# Nothing in the package may name the place it was installed to: it has to
# work wherever it is unpacked.
if grep -rlF "$prefix" "$prefix/lib/cmake" "$prefix/lib/pkgconfig" >&2; then
    echo "install: the files above hold the absolute prefix $prefix" >&2
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "install: ${#expected[@]} files in $prefix"
exit $((failures > 0))
