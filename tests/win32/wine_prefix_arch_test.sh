#!/usr/bin/env bash
# cmake/wine-run.sh keeps each prefix of the arch it is asked for: a prefix
# left by a run of the other arch is made anew, of this one, and the program
# runs in it.
#
#   wine_prefix_arch_test.sh WORK_DIR ARCH PROGRAM WINE_RUN_SH
set -uo pipefail
work=$1
arch=$2
program=$3
wine_run=$4
case $arch in
win32) other=win64 ;;
win64) other=win32 ;;
*) echo "usage: $0 WORK_DIR win32|win64 PROGRAM WINE_RUN_SH" >&2; exit 2 ;;
esac

rm -rf "$work"
# What a run of the other arch leaves behind.
mkdir -p "$work/prefix" "$work/state"
echo "$other" >"$work/state/prefix-ready"
printf 'WINE REGISTRY Version 2\n#arch=%s\n' "$other" >"$work/prefix/system.reg"

"$wine_run" --arch "$arch" --prefix "$work" "$program" >"$work/out.txt" 2>"$work/err.txt"
rc=$?
if [ "$rc" != 0 ]; then
    echo "the program ended with status $rc in the prefix made anew" >&2
    cat "$work/out.txt" "$work/err.txt" >&2
    exit 1
fi
if ! grep -qxF "wine-run: creating the $arch Wine prefix $work/prefix" "$work/err.txt"; then
    echo "the $other prefix was not made anew:" >&2
    cat "$work/err.txt" >&2
    exit 1
fi
if ! grep -qx "#arch=$arch" "$work/prefix/system.reg"; then
    echo "the prefix's registry does not name $arch:" >&2
    grep '^#arch' "$work/prefix/system.reg" >&2
    exit 1
fi
echo "wine-run: a $other prefix was made anew as $arch, and the program ran in it"
