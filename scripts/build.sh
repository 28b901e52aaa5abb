#!/usr/bin/env bash
# Configures and builds the project into build/ (or the folder given as $1).
# JOBS limits the build's parallelism. The build is optimised (-O2) without
# debug information, which would take the compiler 40 % more time (a third
# more for the first build); BUILD_TYPE=RelWithDebInfo builds with it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DPLUCKOR_WERROR=ON \
  -DPLUCKOR_BUILD_GUI=ON -DPLUCKOR_BUILD_TESTS=ON
cmake --build "$build" ${JOBS:+--parallel "$JOBS"}
