#!/usr/bin/env bash
# Configures and builds tests/package/consumer against the installed package
# with find_package(qxtouch CONFIG), with the MinGW cross toolchain, and runs
# the program under Wine.
#
#   find_package_test.sh PREFIX WORK_DIR WINE_RUN...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1
work=$2
shift 2

rm -rf "$work"
cmake -S "$here/consumer" -B "$work" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/consumer/toolchain.cmake" -DQXTOUCH_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" >"$work.configure.log" 2>&1 || { cat "$work.configure.log"; exit 1; }
want="-- qxtouch 0.14, import library $prefix/lib/libqxtouch.dll.a"
if ! grep -qxF -- "$want" "$work.configure.log"; then
    cat "$work.configure.log"
    echo "find_package: expected the line: $want" >&2
    exit 1
fi
cmake --build "$work" >"$work.build.log" 2>&1 || { cat "$work.build.log"; exit 1; }
output=$("$@" "$work/consumer.exe" | tr -d '\r')
echo "$output"
[ "$output" = "consumer: qxtouch 0.14 ok" ]
