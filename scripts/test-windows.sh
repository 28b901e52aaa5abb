#!/usr/bin/env bash
# Builds the Windows programs (scripts/windows.sh) into build-windows/ (or
# the folder given as $1) and runs their test suites under Wine: the
# engine's, the packs', pluckor-cli's, the hardening tests and the window's
# (offscreen), then the corruption sweeps. Wine runs in the build folder's own
# prefix, through its wine-run. JOBS sets the parallelism.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-windows}")"
jobs="${JOBS:-$(nproc)}"

JOBS="$jobs" bash "$root/scripts/windows.sh" "$build"

# One Wine server for the whole run, so that each test's program starts in a
# fraction of a second instead of starting Wine anew.
export WINEPREFIX="$build/wine"
"$build/wine-run" cmd /c exit
/usr/lib/wine/wineserver -p
trap '/usr/lib/wine/wineserver -k || true' EXIT

cd "$build"
ctest -j "$jobs" --label-exclude slow --output-on-failure
ctest -j "$jobs" --label-regex slow --output-on-failure
