#!/usr/bin/env bash
# Builds the benchmarks into build/ (or the folder given as $1), generates a
# CH.PAC and a CH2.PAC with the project's generator (reused when already
# there) and prints every command's time against its baseline, the peak
# memory against its goal and the machine's core count.
#
# TEXTURES and MEGABYTES size the archives (both together: half each),
# REPETITIONS sets the timed runs of each side, JOBS the build's parallelism.
# BENCH_LARGE=1 also lists a CH.PAC and a CH2.PAC of 2 GB each with as many
# textures: LARGE_MEGABYTES of them and LARGE_FILLER_MEGABYTES of bytes after
# them that no scan reads (a section holds at most 16 MiB, so the textures
# alone cannot fill 2 GB). They are generated for the run and removed after
# it unless KEEP_LARGE=1. BENCH_LARGE=1 also makes a CH.PAC and a CH2.PAC of
# MANY_ROWS_TEXTURES textures in MANY_ROWS_MEGABYTES (100,000 rows each), for
# the memory and the time per row of pack and apply.
# Arguments after the folder go to pluckor-bench: --writes-only times only
# the import and the alpha change, --list-only the list, --packs-only pack
# and apply, --export-only the export of every row (BMP and PNG), --undo-only
# the window's Undo, --window-only every benchmark of the window.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
textures="${TEXTURES:-60000}"
megabytes="${MEGABYTES:-370}"
large_megabytes="${LARGE_MEGABYTES:-1800}"
large_filler="${LARGE_FILLER_MEGABYTES:-2014}"
many_textures="${MANY_ROWS_TEXTURES:-200000}"
many_megabytes="${MANY_ROWS_MEGABYTES:-1240}"
repetitions="${REPETITIONS:-5}"

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DPLUCKOR_WERROR=ON -DPLUCKOR_BUILD_BENCH=ON
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target pluckor-bench pluckor-forge

scratch="$build/bench-data"
forge="$build/tests/fixture/pluckor-forge"
archives="$scratch/archives-$textures-$megabytes"
if [[ ! -f "$archives/CH.PAC" || ! -f "$archives/CH2.PAC" ]]; then
  "$forge" --large "$archives" --textures "$textures" --megabytes "$megabytes"
fi

large_options=()
if [[ "${BENCH_LARGE:-0}" == 1 ]]; then
  large="$scratch/large-$textures-$large_megabytes-$large_filler"
  many="$scratch/many-$many_textures-$many_megabytes"
  if [[ "${KEEP_LARGE:-0}" != 1 ]]; then
    trap 'rm -rf "$large" "$many"' EXIT
  fi
  if [[ ! -f "$large/CH.PAC" || ! -f "$large/CH2.PAC" ]]; then
    "$forge" --large "$large" --textures "$textures" --megabytes "$large_megabytes" \
      --filler-megabytes "$large_filler"
  fi
  if [[ ! -f "$many/CH.PAC" ]]; then
    "$forge" --large "$many" --textures "$many_textures" --megabytes "$many_megabytes"
  fi
  large_options=(--large "$large" --many-rows "$many")
fi

# The window runs offscreen.
export QT_QPA_PLATFORM=offscreen
source "$root/scripts/runtime-dir.sh" "$build"

# The copies and the exported files take several times the archives' size.
"$build/bench/pluckor-bench" "$archives" "$scratch/work" --repetitions "$repetitions" "${large_options[@]}" "${@:2}"
rm -rf "$scratch/work"
