#!/usr/bin/env bash
# Configures and builds the project into build/ (or the folder given as $1).
# JOBS limits the build's parallelism.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUCKOR_WERROR=ON \
  -DPLUCKOR_BUILD_GUI=ON -DPLUCKOR_BUILD_TESTS=ON
cmake --build "$build" ${JOBS:+--parallel "$JOBS"}
