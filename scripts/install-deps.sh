#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test qxtouch, and
# skips whatever is already there. Safe to run again; needs root (or sudo) only
# when something is missing. --list prints the packages, one a line, and
# installs nothing.
set -euo pipefail

packages=(
    cmake make g++                                      # host build
    libgtest-dev libgmock-dev googletest                # GoogleTest: host packages, source for the cross build
    libbenchmark-dev                                    # Google Benchmark
    nlohmann-json3-dev libcli11-dev                     # JSON and command-line options of the host tools
    libxml2-utils                                       # xmllint, which checks the tools' SVG in the tests
    librsvg2-bin                                        # rsvg-convert, which turns that SVG into PNG in the tests
    g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix   # the i686 cross compilers, posix thread model
    binutils-mingw-w64-i686
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix   # the x86-64 cross compilers of the 64-bit DLL
    binutils-mingw-w64-x86-64
    wine64                                              # runs the 64-bit build's tests in a 64-bit prefix
    wine wine32                                         # runs the cross-built tests; wine32 is an i386 package
    xvfb xauth                                          # headless X server for Wine
    llvm lld clang                                      # qxtouch.lib (llvm-dlltool), the MSVC-style client test
    libclang-rt-14-dev                                  # clang's libFuzzer and sanitizer runtimes, which clang only recommends
    pkg-config zip unzip                                # the package: its pkg-config test, the zip
    time                                                # /usr/bin/time, the replay benchmark's peak memory
)
# The bindings' tests on the host: mono's C# compiler and runtime; Debian's
# Python with venv, pytest, and setuptools and wheel as pip's offline build
# backend for the package.
packages+=(
    mono-mcs mono-runtime
    python3 python3-venv python3-pytest python3-setuptools python3-wheel
)

if [ "${1:-}" = --list ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "install-deps: need root to run: $*" >&2
        exit 1
    fi
}

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: everything is installed"
    exit 0
fi

# dpkg must know the i386 architecture before wine32 can be found.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "install-deps: adding the i386 architecture"
    as_root dpkg --add-architecture i386
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
as_root apt-get update -qq
as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
