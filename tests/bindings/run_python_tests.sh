#!/usr/bin/env bash
# The Python binding's tests: installs bindings/python with pip into a fresh
# virtual environment (Debian's Python is externally managed) and runs pytest
# there against the host library. Arguments: the library, the source tree,
# a scratch directory of this run's own.
set -euo pipefail
library=$(realpath "$1") source=$(realpath "$2") work=$(realpath -m "$3")

# Debian's Python brings pytest and setuptools as packages; the venv sees them.
python=${QXTOUCH_PYTHON:-/usr/bin/python3}
[ -x "$python" ] || python=python3
if ! "$python" -c "import pytest, setuptools, venv" 2>/dev/null; then
    echo "bindings.python: $python lacks pytest, setuptools or venv (scripts/install-deps.sh installs them)" >&2
    [ -n "${QXTOUCH_BINDINGS_REQUIRED:-}" ] && exit 1
    exit 77
fi

rm -rf "$work"
"$python" -m venv --system-site-packages "$work/venv"
# Offline: the build backend is the system's setuptools, not one fetched. pip
# builds in the tree it is given, so it is given a copy.
cp -r "$source/bindings/python" "$work/package"
"$work/venv/bin/python" -m pip install --quiet --no-index --no-build-isolation --no-cache-dir "$work/package"
# From the scratch directory, so that the installed package is the one imported.
cd "$work"
PYTHONDONTWRITEBYTECODE=1 QXTOUCH_LIBRARY=$library exec "$work/venv/bin/python" -m pytest -p no:cacheprovider -v \
    "$source/tests/bindings/python"
