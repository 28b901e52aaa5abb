#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or the folder
# given as $1) and runs each one for FUZZ_SECONDS seconds (default 5), seeded
# from the archives of pluckor-forge --small. Each target's corpus is kept in
# the build folder, so a longer run by hand goes on from the shorter ones.
# A crash stops the run; the input that caused it is left in
# <build>/crashes/. JOBS sets the build's parallelism.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-5}"
targets=(scan preview export import journal pack)

bash "$root/scripts/install-deps.sh"

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE= \
  -DPLUCKOR_FUZZ=ON -DPLUCKOR_BUILD_TESTS=OFF -DPLUCKOR_BUILD_GUI=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" \
  --target pluckor-forge pluckor-fuzz-seeds "${targets[@]/#/fuzz_}"

fixtures="$build/fuzz-fixtures"
rm -rf "$fixtures" "$build/seeds"
"$build/tests/fixture/pluckor-forge" --small "$fixtures"
"$build/fuzz/pluckor-fuzz-seeds" "$fixtures" "$build/seeds"
export PLUCKOR_FUZZ_FIXTURES="$fixtures"
# The targets write their inputs as files, and the journal's target syncs
# them to disk; in memory that costs far less, so each run tries more inputs.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi
mkdir -p "$build/crashes"

for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  log="$build/fuzz_$target.log"
  mkdir -p "$corpus"
  status=0
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/crashes/$target-" "$corpus" "$build/seeds/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz_$target: ${seconds}s, ${runs:-?} executions, corpus of $(ls "$corpus" | wc -l) inputs"
  if ((status != 0)); then
    tail -n 60 "$log"
    echo "fuzz_$target failed; the crashing input is in $build/crashes/" >&2
    exit 1
  fi
done
