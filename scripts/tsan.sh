#!/usr/bin/env bash
# Builds the engine and its suite with ThreadSanitizer into build-tsan/ (or
# the folder given as $1) and runs the suite: the pools of threads that the
# scan, import, the writer and export share. Any report of a data race fails
# the run. JOBS sets the build's parallelism.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-tsan}"

bash "$root/scripts/install-deps.sh"

flags="-fsanitize=thread -fno-omit-frame-pointer -O1 -g"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DPLUCKOR_BUILD_GUI=OFF -DPLUCKOR_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags"
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target pluckor_engine_tests

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
source "$root/scripts/runtime-dir.sh" "$build"
"$build/tests/engine/pluckor_engine_tests"
