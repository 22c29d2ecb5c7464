#!/usr/bin/env bash
# Makes the zip with scripts/package.sh from this build tree, unpacks it, and
# checks its exact file list, the DLL's exports (names and ordinals) and that
# qxtouch.lib holds an import of each of them.
#
#   zip_test.sh SOURCE_DIR BUILD_DIR WORK_DIR LLVM_READOBJ ARCH [ABSENT...]
#
# ARCH is the build tree's, win32 or win64: the zip's name ends in it.
# ABSENT names files of the list (relative to the package's folder) whose
# programs this tree does not build; empty arguments are ignored. LICENSE is
# expected when the source tree has one. QXTOUCH_PACKAGE_PENDING may name
# more files to leave out, separated by spaces.
set -euo pipefail
source_dir=$1
build_dir=$2
work=$3
readobj=$4
arch=$5
shift 5
absent=" ${QXTOUCH_PACKAGE_PENDING:-} $* "
[ -f "$source_dir/LICENSE" ] || absent+=" LICENSE "

rm -rf "$work"
mkdir -p "$work"
zip=$work/qxtouch-0.14-$arch.zip
bash "$source_dir/scripts/package.sh" --no-build --build-dir "$build_dir" --output "$zip"

expected=(
    LICENSE
    README.md
    bin/qxtouch-calibrate.exe
    bin/qxtouch-capture.exe
    bin/qxtouch-replay.exe
    bin/qxtouch.dll
    bin/touch-demo.exe
    docs/calibration.md
    docs/capture.md
    docs/configuration.md
    docs/recording-format.md
    docs/replay-output.md
    examples/configuration/machine-wide.reg
    examples/configuration/mirrored-axis.reg
    examples/configuration/second-monitor.reg
    include/qxtouch.h
    lib/cmake/qxtouch/qxtouchConfig.cmake
    lib/cmake/qxtouch/qxtouchConfigVersion.cmake
    lib/libqxtouch.dll.a
    lib/pkgconfig/qxtouch.pc
    lib/qxtouch.lib
)
want=
for file in "${expected[@]}"; do
    case $absent in *" $file "*) continue ;; esac
    want+="qxtouch-0.14-$arch/$file"$'\n'
done
got=$(unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort)
failures=0
if [ "$got" != "$(printf %s "$want" | LC_ALL=C sort)" ]; then
    echo "zip: files differ from the expected list (< expected, > in the zip):" >&2
    diff <(printf %s "$want" | LC_ALL=C sort) <(echo "$got") >&2 || true
    failures=$((failures + 1))
fi

unzip -q "$zip" -d "$work/unpacked"
package=$work/unpacked/qxtouch-0.14-$arch
# The README points at files of the folder by their paths (with either slash):
# each is in it.
named=$(grep -o '`[^`]*`' "$package/README.md" | tr -d '`' | tr '\\' / |
    grep -oE '(^| )(bin|docs|examples|include|lib)/[A-Za-z0-9._/-]*' | sed 's/^ //' | LC_ALL=C sort -u)
for file in $named; do
    case $absent in *" $file "*) continue ;; esac
    if [ ! -e "$package/$file" ]; then
        echo "zip: README.md names $file, which is not in the package" >&2
        failures=$((failures + 1))
    fi
done
for file in docs/configuration.md examples/configuration/second-monitor.reg; do
    case $named in *"$file"*) ;; *)
        echo "zip: README.md does not name $file" >&2
        failures=$((failures + 1))
        ;;
    esac
done

exports=$("$readobj" --coff-exports "$package/bin/qxtouch.dll" |
    awk '/Ordinal: /{ordinal=$2} /Name: /{print ordinal, $2}')
want_exports="1 qxTouchGetVersion
2 qxTouchInitialize
3 qxTouchDeinitialize
4 qxTouchRegisterWindow
5 qxTouchUnregisterWindow
6 qxTouchDefTouchProc
7 qxTouchGetTouchCount
8 qxTouchGetTouches
9 qxTouchDefGestureProc
10 qxTouchGetGestureCount
11 qxTouchGetGestures
12 qxTouchGetDigitizerCount
13 qxTouchGetDigitizers"
if [ "$exports" != "$want_exports" ]; then
    echo "zip: qxtouch.dll exports" >&2
    echo "$exports" >&2
    echo "expected" >&2
    echo "$want_exports" >&2
    failures=$((failures + 1))
fi

# Short import members, one per function, each imported without the leading
# underscore of its C name on x86, as its name on x64 (which decorates none).
name_type=noprefix
[ "$arch" = win64 ] && name_type=name
undecorated=$("$readobj" "$package/lib/qxtouch.lib" | grep -c "Name type: $name_type\$" || true)
if [ "$undecorated" != 13 ]; then
    echo "zip: qxtouch.lib has $undecorated imports of name type $name_type, expected 13" >&2
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "zip: $zip: $(echo "$got" | wc -l) files as expected, $(echo "$named" | wc -l) named by the README, 13 exports"
exit $((failures > 0))
