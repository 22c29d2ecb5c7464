#!/usr/bin/env bash
# qxtouch-replay.exe run under Wine on the example recordings.
#
#   replay_program_test.sh expected EXAMPLES_DIR WORK_DIR REPLAY_EXE WINE_RUN...
#   replay_program_test.sh host EXAMPLES_DIR WORK_DIR REPLAY_EXE HOST_REPLAY WINE_RUN...
#
# expected: every example replays with status 0 to a devices line and then,
# byte for byte, the lines of its <name>.expected.jsonl, with no carriage
# return anywhere.
#
# host: the host build's qxtouch-replay and the .exe give the same bytes for
# each example, with the classifier's reasoning, the picture and the summary,
# and with the reports on the library's input thread (--threaded) (standard
# output and standard error as one stream, and the picture's file), and the
# same message and status for a recording with a bad line. Exits 77
# (skipped) when HOST_REPLAY is not there: build the host preset first.
set -uo pipefail
mode=$1
examples=$2
work=$3
replay=$4
shift 4
host_replay=
if [ "$mode" = host ]; then
    host_replay=$1
    shift
    if [ ! -x "$host_replay" ]; then
        echo "replay: no host build of qxtouch-replay at $host_replay to compare with; build the host preset" >&2
        exit 77
    fi
fi
wine_run=("$@")

rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
    echo "replay: $*" >&2
    failures=$((failures + 1))
}

recordings=()
for recording in "$examples"/*.jsonl; do
    case $recording in *.expected.jsonl) continue ;; esac
    recordings+=("$recording")
done
if [ ${#recordings[@]} -eq 0 ]; then
    echo "replay: no example recordings in $examples" >&2
    exit 1
fi

# The .exe's standard output and standard error reach wine-run.sh's standard
# output as one stream; the script's own messages stay on its standard error.
run_exe() {
    local dir=$1
    shift
    (cd "$dir" && "${wine_run[@]}" "$replay" "$@")
}

run_host() {
    local dir=$1
    shift
    (cd "$dir" && "$host_replay" "$@" 2>&1)
}

expected_mode() {
    local recording name out status cr
    for recording in "${recordings[@]}"; do
        name=$(basename "$recording" .jsonl)
        mkdir -p "$work/$name"
        out=$work/$name/output.jsonl
        run_exe "$work/$name" "$recording" >"$out"
        status=$?
        if [ "$status" != 0 ]; then
            fail "$name: status $status"
            cat "$out" >&2
            continue
        fi
        cr=$(tr -cd '\r' <"$out" | wc -c)
        [ "$cr" = 0 ] || fail "$name: $cr carriage returns in the output"
        if ! head -n 1 "$out" | grep -q '^{"kind":"devices","digitizers":\[.*\]}$'; then
            fail "$name: the first line is not the devices line: $(head -n 1 "$out")"
        fi
        if ! tail -n +2 "$out" | cmp -s - "$examples/$name.expected.jsonl"; then
            fail "$name: the lines after the devices line differ from $name.expected.jsonl (< expected, > replayed):"
            diff "$examples/$name.expected.jsonl" <(tail -n +2 "$out") | head -n 20 >&2
        fi
    done
    [ "$failures" -eq 0 ] && echo "replay: ${#recordings[@]} examples replay to their expected output under Wine"
}

# One case: the same arguments to both programs, each in a folder of its own
# (a picture's name is relative to it); the outputs, the statuses and every
# file they write must be equal.
same_as_host() {
    local label=$1
    shift
    local exe_dir=$work/$label/exe host_dir=$work/$label/host exe_status host_status file
    mkdir -p "$exe_dir" "$host_dir"
    run_exe "$exe_dir" "$@" >"$exe_dir.out"
    exe_status=$?
    run_host "$host_dir" "$@" >"$host_dir.out"
    host_status=$?
    if [ "$exe_status" != "$host_status" ]; then
        fail "$label: status $exe_status under Wine, $host_status on the host"
    fi
    if ! cmp -s "$host_dir.out" "$exe_dir.out"; then
        fail "$label: the output differs from the host's (< host, > Wine):"
        diff "$host_dir.out" "$exe_dir.out" | head -n 20 >&2
    fi
    for file in $( (ls "$host_dir" && ls "$exe_dir") | sort -u); do
        if ! cmp -s "$host_dir/$file" "$exe_dir/$file"; then
            fail "$label: $file differs from the host's (or one program did not write it)"
        fi
    done
}

host_mode() {
    local recording name cases=0
    for recording in "${recordings[@]}"; do
        name=$(basename "$recording" .jsonl)
        same_as_host "$name" "$recording"
        same_as_host "$name.explained" "$recording" --explain --svg picture.svg --summary
        same_as_host "$name.threaded" "$recording" --threaded --why
        cases=$((cases + 3))
    done
    # A recording whose third line is no JSON: the reports before it are
    # replayed and printed, then the line is reported with its position.
    head -n 2 "${recordings[0]}" >"$work/bad-line.jsonl"
    echo '{"tick": 5, "report": ' >>"$work/bad-line.jsonl"
    same_as_host bad-line "$work/bad-line.jsonl"
    cases=$((cases + 1))
    [ "$failures" -eq 0 ] && echo "replay: $cases cases give the same bytes and status under Wine as on the host"
}

case $mode in
expected) expected_mode ;;
host) host_mode ;;
*)
    echo "usage: $0 expected|host ..." >&2
    exit 2
    ;;
esac
exit $((failures > 0))
