#!/usr/bin/env bash
# Runs one Windows program of the cross build under Wine; the cross build's
# CMAKE_CROSSCOMPILING_EMULATOR, so ctest calls it for every test program.
#
#   cmake/wine-run.sh [--arch win32|win64] [--prefix DIR] program.exe [arguments...]
#
# DIR (default: wine/ in the build tree that holds the program) keeps a Wine
# prefix private to that build and the state of its headless X server. ARCH
# (default win32) is the prefix's: a 32-bit one run by wine for the i686
# build, a 64-bit one run by wine64 for the x86-64 build. With wine64
# installed a prefix made without an arch is 64-bit, and one keeps the arch it
# was made with, so the arch is always named and a prefix of the other arch
# is made anew.
#
# ctest runs several programs at once, and all of them share the prefix's one
# wineserver, whose desktop process stays connected to the display of the
# program that started it. So all programs of a prefix use one Xvfb: the first
# to arrive starts it, and the last to leave stops the wineserver and then the
# Xvfb, so that no Wine process ever loses its display under it. The prefix is
# created once, by whichever program comes first, under the same lock.
set -uo pipefail

root=
arch=win32
while [ $# -gt 0 ]; do
    case $1 in
    --prefix) root=${2:?--prefix needs a directory}; shift 2 ;;
    --arch) arch=${2:?--arch needs win32 or win64}; shift 2 ;;
    *) break ;;
    esac
done
if [ $# -lt 1 ] || { [ "$arch" != win32 ] && [ "$arch" != win64 ]; }; then
    echo "usage: $0 [--arch win32|win64] [--prefix DIR] program.exe [arguments...]" >&2
    exit 2
fi
program=$1
shift

if [ -z "$root" ]; then
    dir=$(cd "$(dirname "$program")" && pwd)
    while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
    if [ "$dir" = / ]; then
        echo "wine-run: $program is not inside a build tree; pass --prefix" >&2
        exit 2
    fi
    root=$dir/wine
fi

export WINEPREFIX="$root/prefix"
export WINEARCH=$arch
# Debian's wine runs the 32-bit loader; a 64-bit prefix wants wine64's.
if [ "$arch" = win64 ]; then
    wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
    if [ ! -x "$wine" ]; then
        echo "wine-run: wine64 is not installed (scripts/install-deps.sh installs it)" >&2
        exit 125
    fi
else
    wine=wine
fi
# Wine's own messages stay out of the tests' output, unless the caller asked
# for some: WINEDEBUG=+debugstr shows the library's debugger lines.
export WINEDEBUG=${WINEDEBUG--all}
# No Mono or Gecko: without them Wine never offers its install dialogs.
export WINEDLLOVERRIDES="mscoree,mshtml="
state=$root/state
mkdir -p "$state/users"

exec 9>"$state/lock"
lock() { flock 9; }
unlock() { flock -u 9; }

# The recorded Xvfb, if it still runs (and its number was not reused since).
xvfb_pid() {
    local pid
    pid=$(cat "$state/xvfb.pid" 2>/dev/null) || return 1
    [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ] && echo "$pid"
}

display_alive() { xvfb_pid >/dev/null && [ -s "$state/display" ]; }

start_display() {
    rm -f "$state/display" "$state/xvfb.pid"
    # -displayfd picks a free display number and writes it once the server
    # takes connections. The server is nobody's child and holds none of our
    # descriptors: ctest neither waits for it nor kills it with one test.
    (
        setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 \
            3>"$state/display" 9>&- </dev/null >>"$state/xvfb.log" 2>&1 &
        echo $! >"$state/xvfb.pid"
    )
    local tries=0
    until grep -q '^[0-9][0-9]*$' "$state/display" 2>/dev/null; do
        # (Until its exec the process is not called Xvfb yet.)
        if ! kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null || [ $tries -ge 200 ]; then
            echo "wine-run: Xvfb did not start; see $state/xvfb.log" >&2
            return 1
        fi
        tries=$((tries + 1))
        sleep 0.05
    done
}

live_users() {
    local f
    for f in "$state"/users/*; do
        [ -e "$f" ] || continue
        if kill -0 "${f##*/}" 2>/dev/null; then echo "${f##*/}"; else rm -f "$f"; fi
    done
}

stop_everything() {
    # Every program has left (or was killed): end whatever Wine still runs in
    # this prefix, then the display it used.
    wineserver -k 9>&- >/dev/null 2>&1
    wineserver -w 9>&- >/dev/null 2>&1
    local pid
    if pid=$(xvfb_pid); then kill "$pid" 2>/dev/null; fi
    rm -f "$state/xvfb.pid" "$state/display"
}

leave() {
    lock
    rm -f "$state/users/$$"
    if [ -z "$(live_users)" ]; then stop_everything; fi
    unlock
}

lock
if ! display_alive; then
    # Wine processes of a run that was killed may outlive their display;
    # they go before a new one starts.
    if [ -z "$(live_users)" ]; then stop_everything; fi
    if ! start_display; then
        unlock
        exit 125
    fi
fi
export DISPLAY=":$(cat "$state/display")"
: >"$state/users/$$"
# The prefix is ready when it was made for this arch: prefix-ready names it,
# and the registry's arch line (written once the wineserver saves it) agrees.
prefix_of_arch() {
    [ "$(cat "$state/prefix-ready" 2>/dev/null)" = "$arch" ] || return 1
    [ ! -f "$WINEPREFIX/system.reg" ] || grep -qx "#arch=$arch" "$WINEPREFIX/system.reg"
}
if ! prefix_of_arch; then
    echo "wine-run: creating the $arch Wine prefix $WINEPREFIX" >&2
    if [ -d "$WINEPREFIX" ]; then
        wineserver -k 9>&- >/dev/null 2>&1
        wineserver -w 9>&- >/dev/null 2>&1
    fi
    rm -rf "$WINEPREFIX" "$state/unmanaged"
    if ! "$wine" wineboot -i 9>&- </dev/null >"$state/wineboot.log" 2>&1; then
        echo "wine-run: wineboot failed; see $state/wineboot.log" >&2
        unlock
        leave
        exit 125
    fi
    echo "$arch" >"$state/prefix-ready"
fi
# No window manager runs, yet Wine hands its top-level windows to one: it
# leaves their caption and frame to it, so that WindowFromPoint gives the
# desktop window for a point on them, and it waits two seconds for it
# whenever a window is hidden or destroyed. Unmanaged, Wine draws the frame
# itself and a point on it belongs to the window, as on Windows. (Set once;
# prefixes made before get it too.)
if [ ! -f "$state/unmanaged" ]; then
    if ! "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f 9>&- </dev/null \
        >>"$state/wineboot.log" 2>&1; then
        echo "wine-run: could not keep windows from the window manager; see $state/wineboot.log" >&2
        unlock
        leave
        exit 125
    fi
    : >"$state/unmanaged"
fi
unlock

# The file a Windows program or DLL is loaded from: the name as given, with
# .exe added as Wine does, or a case-blind match in one of the directories.
find_module() {
    local name=$1 dir
    shift
    for dir in "$@"; do
        [ -d "$dir" ] || continue
        find "$dir" -maxdepth 1 -type f -iname "$name" -print -quit 2>/dev/null
    done | head -n 1
}

# The objdump that reads the prefix's programs.
objdump_of_arch() {
    if [ "$arch" = win64 ]; then
        command -v x86_64-w64-mingw32-objdump || command -v objdump
    else
        command -v i686-w64-mingw32-objdump || command -v objdump
    fi
}

# The DLLs a module imports, by name, from its PE import table.
imported_dlls() {
    local objdump
    objdump=$(objdump_of_arch) || return 0
    "$objdump" -p "$1" 2>/dev/null | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r'
}

# Wine's system directory as the program sees it: a 32-bit program in a
# 64-bit prefix has syswow64 for system32.
system_dir_of() {
    local objdump windows=$WINEPREFIX/drive_c/windows
    objdump=$(objdump_of_arch)
    if [ "$arch" = win64 ] && [ -n "$objdump" ] && [ -d "$windows/syswow64" ] &&
        "$objdump" -f "$1" 2>/dev/null | grep -q 'file format pei-i386'; then
        echo "$windows/syswow64"
    else
        echo "$windows/system32"
    fi
}

explain_status_53() {
    local program=$1 path
    if [ -f "$program" ]; then
        path=$program
    elif [ -f "$program.exe" ]; then
        path=$program.exe
    else
        echo "wine-run: status 53: there is no program $program" >&2
        return
    fi
    # Wine looks beside the program, in the current directory and in its
    # system directory (which holds a file for every DLL Wine has built in).
    # The DLLs that lie beside the program have their own imports checked.
    local program_dir system_dir missing= seen=" " queue=("$path") module dll found
    program_dir=$(dirname "$path")
    system_dir=$(system_dir_of "$path")
    while [ ${#queue[@]} -gt 0 ]; do
        module=${queue[0]}
        queue=("${queue[@]:1}")
        while IFS= read -r dll; do
            [ -n "$dll" ] || continue
            case "$seen" in *" ${dll,,} "*) continue ;; esac
            seen+="${dll,,} "
            found=$(find_module "$dll" "$program_dir" "$PWD" "$system_dir")
            if [ -z "$found" ]; then
                missing+="wine-run: $dll, which $(basename "$module") needs, is not beside $(basename "$path"), in the current directory or in Wine's system directory $system_dir"$'\n'
            elif [ "$(dirname "$found")" != "$system_dir" ]; then
                queue+=("$found")
            fi
        done < <(imported_dlls "$module")
    done
    if [ -n "$missing" ]; then
        printf 'wine-run: status 53: %s could not be loaded\n%s' "$path" "$missing" >&2
    else
        echo "wine-run: status 53 from $path (Wine's status for a program or DLL it could not load; every DLL it imports was found)" >&2
    fi
}

child=
forward() {
    [ -n "$child" ] && kill -TERM "$child" 2>/dev/null
}
trap forward TERM INT HUP

# The program's output goes through a file, not straight to ctest: the Wine
# processes the program starts (services, the desktop, device hosts) inherit
# its descriptors and outlive it, and ctest would wait for them to let go of
# its pipe. tail streams the file until the program ends.
output=$state/output.$$
: >"$output"
"$wine" "$program" "$@" 9>&- </dev/null >"$output" 2>&1 &
child=$!
tail -n +1 -s 0.1 -f --pid="$child" "$output" 9>&- &
streamer=$!
wait "$child"
rc=$?
# A trapped signal interrupts the first wait; collect the program's status.
while kill -0 "$child" 2>/dev/null; do
    wait "$child"
    rc=$?
done
wait "$streamer"
rm -f "$output"
trap - TERM INT HUP

leave
# Wine's status for a program it could not start, or one whose DLLs it could
# not load; with WINEDEBUG=-all it says nothing itself.
if [ "$rc" = 53 ]; then explain_status_53 "$program"; fi
exit $rc
