#!/usr/bin/env bash
# The C# binding's tests: compiles the binding, its sample and the tests
# with mono's C# compiler, warnings as errors, and runs the tests with mono
# against the host library. Arguments: the library, the source tree, a
# scratch directory of this run's own.
set -euo pipefail
library=$(realpath "$1") source=$(realpath "$2") work=$(realpath -m "$3")

if ! command -v mcs >/dev/null || ! command -v mono >/dev/null; then
    echo "bindings.csharp: mcs or mono is missing (scripts/install-deps.sh installs them)" >&2
    [ -n "${QXTOUCH_BINDINGS_REQUIRED:-}" ] && exit 1
    exit 77
fi

rm -rf "$work"
mkdir -p "$work"
binding=$source/bindings/csharp
mcs -warnaserror+ -target:library -out:"$work/Qxtouch.dll" "$binding"/src/*.cs
# The sample is a Windows program: compiled here, never run.
mcs -warnaserror+ -target:exe -out:"$work/TouchWindow.exe" -r:"$work/Qxtouch.dll" "$binding"/samples/*.cs
mcs -warnaserror+ -target:exe -out:"$work/BindingTests.exe" -r:"$work/Qxtouch.dll" \
    "$source/tests/bindings/csharp/BindingTests.cs"
QXTOUCH_LIBRARY=$library exec mono --debug "$work/BindingTests.exe"
