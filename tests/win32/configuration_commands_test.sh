#!/usr/bin/env bash
# The ways docs/configuration.md gives to write the library's configuration,
# run under Wine as a reader would run them: the cmd lines as a batch file,
# the PowerShell and POSIX-shell lines as the shell reads them (single quotes
# mean the same in both), and the .reg files of the package imported. Each
# must store exactly the values the examples show, the monitor's name with
# both of its leading backslashes. The .reg blocks of the document must be the
# files the package ships.
#
#   configuration_commands_test.sh SOURCE_DIR WORK_DIR WINE_RUN...
#
# WINE_RUN runs a Windows program under Wine; give it a prefix of its own,
# since the test empties the configuration of both roots.
set -uo pipefail
source_dir=$1
work=$2
shift 2
wine_run=("$@")
doc=$source_dir/docs/configuration.md
files=$source_dir/examples/configuration
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
failures=0

wine() { "${wine_run[@]}" "$@"; }

# The document's fenced blocks of one kind, each into a file of its own:
# KIND-1.txt, KIND-2.txt, ... in the work directory.
split_blocks() {
    awk -v kind="$1" '/^ *```/ { if (out != "") { close(out); out = "" }
                                 else if ($0 ~ "^ *```" kind "$") out = kind "-" ++n ".txt"; next }
                      out != "" { sub(/^  /, ""); print > out }' "$doc"
}
blocks() {
    split_blocks "$1"
    cat "$1"-*.txt 2>/dev/null
}

# Each .reg block of the document is a file of the package, and each file is
# shown.
split_blocks reg
shown=0
for block in reg-*.txt; do
    [ -e "$block" ] || continue
    shown=$((shown + 1))
    match=
    for file in "$files"/*.reg; do
        if [ "$(tr -d '\r' <"$file")" = "$(cat "$block")" ]; then match=$file; fi
    done
    if [ -z "$match" ]; then
        echo "configuration.md: this .reg block is none of $files/*.reg:" >&2
        cat "$block" >&2
        failures=$((failures + 1))
    fi
done
file_count=$(find "$files" -name '*.reg' | wc -l)
if [ "$shown" != "$file_count" ]; then
    echo "configuration.md shows $shown .reg blocks, the package has $file_count files" >&2
    failures=$((failures + 1))
fi

printf '%s\r\n' 'reg delete "HKCU\Software\qxtouch" /f' 'reg delete "HKLM\Software\qxtouch" /f' >clear.bat
printf '%s\r\n' '@echo off' 'reg query "HKCU\Software\qxtouch" /s' 'reg query "HKLM\Software\qxtouch" /s' >query.bat

# What a way of writing stored: both roots' keys and values, as reg query
# lists them (values by name), and its word for a root with no key.
stored() { wine cmd /c query.bat 2>&1 | tr -d '\r' | grep -v '^$'; }

check() {
    local what=$1 want=$2 got
    got=$(stored)
    if [ "$got" != "$want" ]; then
        echo "$what: the registry holds (< expected, > stored):" >&2
        diff <(echo "$want") <(echo "$got") >&2
        failures=$((failures + 1))
    else
        echo "$what: stored as the examples say"
    fi
}

second_monitor='HKEY_CURRENT_USER\Software\qxtouch\Digitizers\second-monitor
    Match    REG_SZ    VID_0EEF&PID_7200
    Monitor    REG_SZ    \\.\DISPLAY2'
machine_wide='HKEY_LOCAL_MACHINE\Software\qxtouch\Digitizers\second-monitor
    Match    REG_SZ    VID_0EEF&PID_7200
    Monitor    REG_SZ    \\.\DISPLAY2'
mirrored='HKEY_CURRENT_USER\Software\qxtouch\Digitizers\mirrored
    Calibration    REG_SZ    -1 0 1 0 1 0
    Match    REG_SZ    VID_0596&PID_0500'
offset='HKEY_CURRENT_USER\Software\qxtouch\Digitizers\offset
    Calibration    REG_SZ    1 0 0.005693 0 1 -0.006757
    Match    REG_SZ    VID_0EEF&PID_7200'
no_machine_key='reg: Unable to find the specified registry key'

# cmd: every reg line of the batch blocks, in one batch file.
wine cmd /c clear.bat >/dev/null 2>&1
blocks bat | grep '^reg ' | sed 's/$/\r/' >examples.bat
wine cmd /c examples.bat >cmd.log 2>&1
check cmd "HKEY_CURRENT_USER\Software\qxtouch\Digitizers
$mirrored
$offset
$second_monitor
HKEY_LOCAL_MACHINE\Software\qxtouch\Digitizers
$machine_wide"

# PowerShell: its lines as the shell hands their words to reg.exe.
wine cmd /c clear.bat >/dev/null 2>&1
reg() { wine reg "$@"; }
while IFS= read -r line; do
    eval "$line" >>powershell.log 2>&1
done < <(blocks powershell | grep '^reg ')
unset -f reg
check PowerShell "HKEY_CURRENT_USER\Software\qxtouch\Digitizers
$second_monitor
$no_machine_key"

# A POSIX shell: the lines as they are pasted.
wine cmd /c clear.bat >/dev/null 2>&1
while IFS= read -r line; do
    eval "$line" >>sh.log 2>&1
done < <(blocks sh | grep '^wine reg ')
check "POSIX shell" "HKEY_CURRENT_USER\Software\qxtouch\Digitizers
$second_monitor
$no_machine_key"

# The package's .reg files, imported as the document says: the machine's
# into the 32-bit view.
wine cmd /c clear.bat >/dev/null 2>&1
for file in "$files"/*.reg; do
    cp "$file" .
    view=()
    if grep -q '^\[HKEY_LOCAL_MACHINE' "$file"; then view=(/reg:32); fi
    wine reg import "$(basename "$file")" "${view[@]}" >>reg-import.log 2>&1
done
check ".reg files" "HKEY_CURRENT_USER\Software\qxtouch\Digitizers
$mirrored
$second_monitor
HKEY_LOCAL_MACHINE\Software\qxtouch\Digitizers
$machine_wide"

wine cmd /c clear.bat >/dev/null 2>&1
exit $((failures > 0))
