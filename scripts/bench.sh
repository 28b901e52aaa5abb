#!/usr/bin/env bash
# Builds the benchmarks into build/ (or the folder given as $1), generates a
# large CH.PAC and CH2.PAC with the project's generator (reused when already
# there) and prints every command's time against its baseline, the peak
# memory against the archive's size and the machine's core count.
#
# TEXTURES and MEGABYTES size the archives (both together: half each),
# REPETITIONS sets the timed runs of each side, JOBS the build's parallelism.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
textures="${TEXTURES:-60000}"
megabytes="${MEGABYTES:-240}"
repetitions="${REPETITIONS:-5}"

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUCKOR_WERROR=ON -DPLUCKOR_BUILD_BENCH=ON
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target pluckor-bench pluckor-forge

scratch="$build/bench-data"
archives="$scratch/archives-$textures-$megabytes"
if [[ ! -f "$archives/CH.PAC" || ! -f "$archives/CH2.PAC" ]]; then
  "$build/tests/fixture/pluckor-forge" --large "$archives" --textures "$textures" --megabytes "$megabytes"
fi

# The window runs offscreen.
export QT_QPA_PLATFORM=offscreen
source "$root/scripts/runtime-dir.sh" "$build"

"$build/bench/pluckor-bench" "$archives" "$scratch/work" --repetitions "$repetitions"
