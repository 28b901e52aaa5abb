#!/usr/bin/env bash
# Builds everything, the window and its tests included, with AddressSanitizer
# and UndefinedBehaviorSanitizer into build-asan/ (or the folder given as $1)
# and runs the whole suite headless. A sanitizer report aborts the test that
# caused it, so any report fails the run. JOBS sets the build's parallelism.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-asan}"

bash "$root/scripts/install-deps.sh"

# -D_GLIBCXX_ASSERTIONS adds bounds checks to the standard containers, which
# catch an index past a vector's size even where it is still inside its
# allocation. Warnings are left to the ordinary build: the sanitizers make
# g++ warn about code it cannot see through.
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -O1 -D_GLIBCXX_ASSERTIONS"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags"

export ASAN_OPTIONS="abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
source "$root/scripts/runtime-dir.sh" "$build"

# The test lists are read by running the test programs, so the build needs
# the same options as the run.
cmake --build "$build" --parallel "${JOBS:-$(nproc)}"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j2
