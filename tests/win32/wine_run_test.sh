#!/usr/bin/env bash
# cmake/wine-run.sh names what Wine could not load when a program ends with
# Wine's status 53: the program itself, or a DLL it imports.
#
#   wine_run_test.sh WORK_DIR PROGRAM_NEEDING_QXTOUCH_DLL WINE_RUN...
set -uo pipefail
work=$1
client=$2
shift 2
rm -rf "$work"
mkdir -p "$work"
# Wine looks in the current directory too, and the test's own holds qxtouch.dll.
cd "$work"

expect() {
    local what=$1 want_line=$2 rc
    shift 2
    "$@" >"$work/out.txt" 2>"$work/err.txt"
    rc=$?
    if [ "$rc" != 53 ]; then
        echo "$what: status $rc, not 53" >&2
        cat "$work/out.txt" "$work/err.txt" >&2
        exit 1
    fi
    if ! grep -qxF -- "$want_line" "$work/err.txt"; then
        echo "$what: expected on standard error the line: $want_line" >&2
        cat "$work/err.txt" >&2
        exit 1
    fi
    echo "$what: $want_line"
}

expect "no program" "wine-run: status 53: there is no program $work/absent.exe" "$@" "$work/absent.exe"

# The client alone, without qxtouch.dll beside it.
cp "$client" "$work/client.exe"
expect "no DLL" "wine-run: status 53: $work/client.exe could not be loaded" "$@" "$work/client.exe"
grep -qE "^wine-run: qxtouch\.dll, which client\.exe needs, is not beside client\.exe" "$work/err.txt" || {
    echo "no DLL: qxtouch.dll not named" >&2
    cat "$work/err.txt" >&2
    exit 1
}
