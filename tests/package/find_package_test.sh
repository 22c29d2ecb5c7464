#!/usr/bin/env bash
# Configures and builds a consumer project against the installed package with
# find_package(qxtouch CONFIG) and runs its program under Wine. KIND is
# mingw (tests/package/consumer: a C and a C++ program through the project's own
# toolchain file and CMAKE_PREFIX_PATH alone, which must get
# libqxtouch.dll.a) or msvc (tests/package/msvc_consumer, clang in MSVC mode
# with lld-link, which must get qxtouch.lib) or host (tests/package/host_consumer,
# a project for Linux, which the package must turn away). ARCH is the
# package's, win32 or win64: the consumers are built for it.
#
#   find_package_test.sh KIND ARCH PREFIX WORK_DIR WINE_RUN...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kind=$1
arch=$2
prefix=$3
work=$4
shift 4
case $arch in
win32) triple=i686-w64-mingw32 toolchain_name=mingw-w64-i686.cmake msvc_target=i686-pc-windows-msvc bits=32 ;;
win64) triple=x86_64-w64-mingw32 toolchain_name=mingw-w64-x86_64.cmake msvc_target=x86_64-pc-windows-msvc bits=64 ;;
*) echo "find_package: unknown arch $arch" >&2; exit 2 ;;
esac

case $kind in
mingw)
    # The project's own toolchain file, as a user of the package would take it.
    project=$here/consumer
    toolchain=$here/../../cmake/$toolchain_name
    import_library=$prefix/lib/libqxtouch.dll.a
    program=consumer.exe
    want_output="consumer: qxtouch 0.14 ok"
    cxx_program=consumer-cxx.exe
    want_cxx_output="consumer-cxx: qxtouch 0.14 ok"
    ;;
msvc)
    project=$here/msvc_consumer
    toolchain=$project/toolchain.cmake
    import_library=$prefix/lib/qxtouch.lib
    program=msvc_consumer.exe
    want_output="msvc client: ok"
    ;;
host)
    rm -rf "$work"
    if cmake -S "$here/host_consumer" -B "$work" -DCMAKE_PREFIX_PATH="$prefix" >"$work.configure.log" 2>&1; then
        cat "$work.configure.log"
        echo "find_package: a Linux project found the package" >&2
        exit 1
    fi
    if ! grep -qF "qxtouch is a $bits-bit Windows DLL; this project does not build for Windows" "$work.configure.log"; then
        cat "$work.configure.log"
        echo "find_package: the package did not say why it does not suit a Linux project" >&2
        exit 1
    fi
    echo "find_package: a Linux project is told the package does not suit it"
    exit 0
    ;;
*)
    echo "usage: $0 mingw|msvc|host win32|win64 PREFIX WORK_DIR WINE_RUN..." >&2
    exit 2
    ;;
esac

rm -rf "$work"
cmake -S "$project" -B "$work" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQXTOUCH_MSVC_TARGET="$msvc_target" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$work.configure.log" 2>&1 || { cat "$work.configure.log"; exit 1; }
want="-- qxtouch 0.14, import library $import_library"
if ! grep -qxF -- "$want" "$work.configure.log"; then
    cat "$work.configure.log"
    echo "find_package: expected the line: $want" >&2
    exit 1
fi
cmake --build "$work" >"$work.build.log" 2>&1 || { cat "$work.build.log"; exit 1; }
output=$("$@" "$work/$program" | tr -d '\r')
echo "$output"
[ "$output" = "$want_output" ]

if [ -n "${cxx_program:-}" ]; then
    # It runs beside qxtouch.dll alone, so it must import no MinGW runtime DLL.
    runtime=$($triple-objdump -p "$work/$cxx_program" | sed -n 's/^[[:space:]]*DLL Name: //p' |
        grep -iE '^(libstdc\+\+|libgcc|libwinpthread)' || true)
    if [ -n "$runtime" ]; then
        echo "find_package: $cxx_program imports the MinGW runtime: $runtime" >&2
        exit 1
    fi
    output=$("$@" "$work/$cxx_program" | tr -d '\r')
    echo "$output"
    [ "$output" = "$want_cxx_output" ]
fi
