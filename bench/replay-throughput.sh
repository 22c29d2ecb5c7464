#!/usr/bin/env bash
# Replay throughput: reports per second and peak memory (maximum resident
# set size) of qxtouch-replay on recordings of 10^4, 10^5 and 10^6 reports,
# with each report run on the replay's own thread and with --threaded (on
# the library's input thread).
#
#   bench/replay-throughput.sh [BUILD_DIR]
#
# BUILD_DIR is a host build with the tools (default: build/host; build it
# first). The recordings are written to a temporary directory and removed
# afterwards; the replay's output goes to /dev/null. Settings:
#   QXTOUCH_BENCH_RECORDING  many (the default: one contact at a time,
#                            synthetic strokes, what --many writes), random
#                            (--random: several contacts, windows and
#                            digitizers, seed 1), left-out (--left-out: the
#                            reports of a device the library lists and leaves
#                            out) or replugs (--replugs: a finger down, a
#                            removal and an arrival, size / 3 times, so that
#                            the recording has as many lines)
#   QXTOUCH_BENCH_SIZES      the report counts (default "10000 100000 1000000"),
#                            lines after the first for replugs
#   QXTOUCH_BENCH_MODES      "own threaded" (the default), or either alone
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/host}
replay=$build/tools/replay/qxtouch-replay
make_recordings=$build/tools/make-recordings/qxtouch-make-recordings
kind=${QXTOUCH_BENCH_RECORDING:-many}
sizes=${QXTOUCH_BENCH_SIZES:-10000 100000 1000000}
modes=${QXTOUCH_BENCH_MODES:-own threaded}
for program in "$replay" "$make_recordings" /usr/bin/time; do
    if [ ! -x "$program" ]; then
        echo "replay-throughput: $program is missing (build the host preset; /usr/bin/time is in the time package)" >&2
        exit 1
    fi
done
case $kind in many | random | left-out | replugs) ;; *)
    echo "replay-throughput: QXTOUCH_BENCH_RECORDING is many, random, left-out or replugs, not $kind" >&2
    exit 2
    ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "qxtouch-replay, $kind recordings, output to /dev/null; $(nproc) processors, load $(cut -d ' ' -f 1-3 /proc/loadavg)"
printf '%10s  %-8s  %9s  %14s  %13s\n' reports mode seconds "reports/s" "peak RSS (kB)"
for size in $sizes; do
    case $size in '' | *[!0-9]*)
        echo "replay-throughput: a size is a count of reports, not $size" >&2
        exit 2
        ;;
    esac
    recording=$work/$kind-$size.jsonl
    case $kind in
    many) "$make_recordings" --many "$size" "$recording" ;;
    random) "$make_recordings" --random "$size" 1 "$recording" ;;
    left-out) "$make_recordings" --left-out "$size" "$recording" ;;
    replugs) "$make_recordings" --replugs $((size / 3)) "$recording" ;;
    esac
    for mode in $modes; do
        case $mode in
        own) options=() ;;
        threaded) options=(--threaded) ;;
        *)
            echo "replay-throughput: a mode is own or threaded, not $mode" >&2
            exit 2
            ;;
        esac
        start=$(date +%s%N)
        /usr/bin/time -f %M -o "$work/rss" "$replay" "${options[@]}" "$recording" >/dev/null
        end=$(date +%s%N)
        nanoseconds=$((end - start))
        awk -v n="$size" -v ns="$nanoseconds" -v mode="$mode" -v rss="$(tail -n 1 "$work/rss")" \
            'BEGIN { s = ns / 1e9; printf "%10d  %-8s  %9.3f  %14.0f  %13d\n", n, mode, s, n / s, rss }'
    done
    rm -f "$recording"
done
