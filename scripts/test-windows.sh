#!/usr/bin/env bash
# Builds the Windows programs (scripts/windows.sh) into build-windows/ (or
# the folder given as $1) and tests them under Wine: the engine's and the
# packs' suite, pluckor-cli's and the programs' own, then the real window
# from the zip on a virtual display (scripts/windows-window-check.sh), and
# one modder's session of pluckor-cli compared byte for byte with the Linux
# build in build/ (or $2; scripts/compare-windows.sh), which scripts/build.sh
# brings up to date first. The window's offscreen suite, labelled window,
# does not run under Wine (its menus do not open there). JOBS sets the
# parallelism.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-windows}")"
linux="$(realpath -m "${2:-$root/build}")"
jobs="${JOBS:-$(nproc)}"

JOBS="$jobs" bash "$root/scripts/windows.sh" "$build"
JOBS="$jobs" bash "$root/scripts/build.sh" "$linux"

# The build folder's Wine prefix made, if new, by a server of its own that
# is let end (what a new prefix starts keeps the test programs' output open),
# then one server for the whole run, so that each test's program starts in
# a fraction of a second, and Wine's services started with it.
export WINEPREFIX="$build/wine"
/usr/lib/wine/wineserver -k 2>/dev/null || true
"$build/wine-run" cmd /c exit </dev/null >/dev/null 2>&1
/usr/lib/wine/wineserver -w
/usr/lib/wine/wineserver -p
trap '/usr/lib/wine/wineserver -k || true' EXIT
"$build/wine-run" cmd /c exit </dev/null >/dev/null 2>&1

(cd "$build" && ctest -j "$jobs" --timeout 300 --output-on-failure --label-exclude window)
bash "$root/scripts/windows-window-check.sh" "$build" "$linux"
bash "$root/scripts/compare-windows.sh" "$linux" "$build"
