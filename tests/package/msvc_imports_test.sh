#!/usr/bin/env bash
# What the MSVC-style link made of qxtouch.lib: the client's imports from
# qxtouch.dll are the thirteen undecorated names, each with its ordinal as the
# hint; an x86 client is marked as needing no SEH handler table, an x64 one
# is an AMD64 image.
#
#   msvc_imports_test.sh LLVM_READOBJ CLIENT_EXE [win32|win64]
set -euo pipefail
readobj=$1
exe=$2
arch=${3:-win32}

imports=$("$readobj" --coff-imports "$exe" |
    awk '/Name: /{dll=$2} /Symbol: /{if (dll == "qxtouch.dll") print $2, $3}' | sort)
want="qxTouchDefGestureProc (9)
qxTouchDefTouchProc (6)
qxTouchDeinitialize (3)
qxTouchGetDigitizerCount (12)
qxTouchGetDigitizers (13)
qxTouchGetGestureCount (10)
qxTouchGetGestures (11)
qxTouchGetTouchCount (7)
qxTouchGetTouches (8)
qxTouchGetVersion (1)
qxTouchInitialize (2)
qxTouchRegisterWindow (4)
qxTouchUnregisterWindow (5)"
if [ "$imports" != "$want" ]; then
    echo "imports from qxtouch.dll:" >&2
    echo "$imports" >&2
    echo "expected:" >&2
    echo "$want" >&2
    exit 1
fi
if [ "$arch" = win64 ]; then
    # x64 unwinds by tables of every image: there is no SEH marking.
    if ! "$readobj" --file-headers "$exe" | grep -q 'Machine: IMAGE_FILE_MACHINE_AMD64'; then
        echo "$exe is not an AMD64 image" >&2
        exit 1
    fi
# /SAFESEH with no handler in the image: lld-link sets NO_SEH.
elif ! "$readobj" --file-headers "$exe" | grep -q IMAGE_DLL_CHARACTERISTICS_NO_SEH; then
    echo "$exe is not marked NO_SEH" >&2
    exit 1
fi
echo "msvc imports: 13 names with their ordinals as hints"
