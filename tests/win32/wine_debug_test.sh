#!/usr/bin/env bash
# cmake/wine-run.sh keeps the WINEDEBUG its caller sets: with +debugstr the
# library's debugger lines come out beside the program's own, as the
# configuration's documents tell an integrator to read them; unset, Wine
# says nothing of its own.
#
#   wine_debug_test.sh WORK_DIR CLIENT_STARTING_THE_LIBRARY WINE_RUN...
set -uo pipefail
work=$1
client=$2
shift 2
rm -rf "$work"
mkdir -p "$work"

run() {
    local what=$1 rc
    shift
    "$@" "$client" >"$work/$what.txt" 2>&1
    rc=$?
    if [ "$rc" != 0 ]; then
        echo "$what: status $rc" >&2
        cat "$work/$what.txt" >&2
        exit 1
    fi
}

# Under Wine there is no touch screen: the library's device report is one line.
report='^[0-9a-f]+:[a-z]+:debugstr:OutputDebugStringA "Found 0 digitizers\.\\n"$'

run traced env WINEDEBUG=+debugstr "$@"
if ! grep -qE "$report" "$work/traced.txt"; then
    echo "WINEDEBUG=+debugstr: the device report is not in the output:" >&2
    cat "$work/traced.txt" >&2
    exit 1
fi

run quiet env -u WINEDEBUG "$@"
if grep -q 'debugstr\|^[0-9a-f]*:\(err\|fixme\|warn\|trace\):' "$work/quiet.txt"; then
    echo "WINEDEBUG unset: Wine wrote messages of its own:" >&2
    cat "$work/quiet.txt" >&2
    exit 1
fi
echo "wine-run: WINEDEBUG=+debugstr shows: $(grep -E "$report" "$work/traced.txt")"
