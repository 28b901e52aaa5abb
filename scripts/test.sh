#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test
# headless: the quick ones first, then the corruption sweeps, labelled slow.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$build"
source "$root/scripts/runtime-dir.sh" "$build"
export QT_QPA_PLATFORM=offscreen
(cd "$build" && ctest --output-on-failure --no-tests=error -j2 --label-exclude slow)
echo "Last, the slow tests: the corruption sweeps, which damage small archives byte by byte, several seconds each."
(cd "$build" && ctest --output-on-failure --no-tests=error -j2 --label-regex slow)
