#!/usr/bin/env bash
# pkg-config against the installed package: the flags it gives, then a
# program compiled and linked with nothing but them, run under Wine.
#
#   pkg_config_test.sh PREFIX WORK_DIR C_COMPILER WINE_RUN...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1
work=$2
cc=$3
shift 3

rm -rf "$work"
mkdir -p "$work"
# Only the package's own .pc files: none of the host's.
unset PKG_CONFIG_PATH
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig

# The .pc file finds its prefix from where it lies, so the flags name the
# prefix however they reach it: with no sysroot, or with a sysroot that holds
# the package (a sysroot elsewhere would be put in front of every path).
failures=0
for sysroot in "" "$(dirname "$prefix")"; do
    flags=$(PKG_CONFIG_SYSROOT_DIR=$sysroot pkg-config --cflags --libs qxtouch | sed "s/ *$//")
    want="-I$prefix/lib/pkgconfig/../../include -L$prefix/lib/pkgconfig/../../lib -lqxtouch"
    if [ "$flags" != "$want" ]; then
        echo "pkg-config with sysroot '$sysroot': $flags" >&2
        echo "                           expected: $want" >&2
        failures=$((failures + 1))
    fi
done
version=$(pkg-config --modversion qxtouch)
if [ "$version" != 0.14 ]; then
    echo "pkg-config --modversion: $version, expected 0.14" >&2
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1

# shellcheck disable=SC2046 # the flags are meant to be split into words
"$cc" -Wall -Wextra -Werror -o "$work/consumer.exe" "$here/consumer/main.c" $(pkg-config --cflags --libs qxtouch)
cp "$prefix/bin/qxtouch.dll" "$work/"
output=$("$@" "$work/consumer.exe" | tr -d '\r')
echo "$output"
[ "$output" = "consumer: qxtouch 0.14 ok" ]
