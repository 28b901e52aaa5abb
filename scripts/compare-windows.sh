#!/usr/bin/env bash
# Runs one modder's session of pluckor-cli on both layouts twice, with the
# Linux build and with the Windows build under Wine, each in a game folder
# named "Jörg's Mods" whose CH.PAC is spelt "ch.pac", and compares what they
# leave: every file (the archives after each command, exported BMP and PNG
# files, reports, packs) byte for byte, what undo gives back through the
# journals, and every command's exit code, output and messages, the game
# folder's own path and the separators in paths aside. Prints the
# differences and exits 1 when there are any.
#
# Usage: scripts/compare-windows.sh [LINUX_BUILD [WINDOWS_BUILD]]
# (build/ and build-windows/ by default). The Windows build's wine-run starts
# its programs; scripts/test-windows.sh runs this script.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
linux="$(realpath "${1:-$root/build}")"
windows="$(realpath "${2:-$root/build-windows}")"
for needed in "$linux/app/pluckor-cli" "$linux/tests/fixture/pluckor-forge" "$windows/app/pluckor-cli.exe" \
  "$windows/wine-run"; do
  [[ -x "$needed" ]] || { echo "compare-windows: $needed is missing; build it first" >&2; exit 2; }
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/pluckor-compare.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
game="Jörg's Mods"
mkdir -p "$scratch/linux/$game" "$scratch/windows/$game"
"$linux/tests/fixture/pluckor-forge" --demo "$scratch/linux/$game" >/dev/null
mv "$scratch/linux/$game/CH.PAC" "$scratch/linux/$game/ch.pac"
cp -p "$scratch/linux/$game/"* "$scratch/windows/$game/"

# An edited picture: the pixels of FILE, a BMP that export wrote, turned upside
# down, as a paint program would save it.
edit_bmp() {
  python3 - "$1" <<'EOF'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
(start,) = struct.unpack_from("<I", data, 10)
width, height = struct.unpack_from("<ii", data, 18)
(bits,) = struct.unpack_from("<H", data, 28)
stride = (width * bits + 31) // 32 * 4
rows = [data[start + k * stride:start + (k + 1) * stride] for k in range(abs(height))]
data[start:start + stride * len(rows)] = b"".join(reversed(rows))
open(path, "wb").write(data)
EOF
}

# Runs the session in the game folder of SIDE (or in $from) with the program
# "$@" and writes each command's exit code, output and messages into the
# folder's transcript, outside the game folder.
session() {
  local side="$1"
  shift
  local folder="$scratch/$side/$game" transcript="$scratch/$side/transcript.txt" step=0
  local cli=("$@")
  run() {
    step=$((step + 1))
    local out="$scratch/$side/out" err="$scratch/$side/err" code=0
    (cd "${from:-$folder}" && "${cli[@]}" "$@" >"$out" 2>"$err") || code=$?
    # The archives after each command, for the comparison.
    mkdir -p "$scratch/$side/after/$step"
    cp "$folder/ch.pac" "$folder/CH2.PAC" "$scratch/$side/after/$step/"
    {
      echo "== $step: $* (exit $code)"
      cat "$out"
      echo "-- messages"
      cat "$err"
    } >>"$transcript"
  }
  mkdir "$folder/PNG files" "$folder/PNG after"
  for archive in CH.PAC CH2.PAC; do
    run list "$archive"
    run report "$archive"
    run export "$archive"
    run export "$archive" --format png --dir "PNG files"
    run alpha "$archive" 7F 1 '*_t*'
    # The archive in whatever letter case it has on disk.
    cp "$(find "$folder" -maxdepth 1 -iname "$archive")" "$scratch/$side/untouched-$archive"
  done
  # The rows' names, as the first listing printed them.
  for archive in CH.PAC CH2.PAC; do
    local names
    names="$("$linux/app/pluckor-cli" -C "$folder" list "$archive" | awk -F'\t' 'NR > 1 { print $1 }')"
    local one two
    one="$(sed -n 1p <<<"$names")"
    two="$(sed -n 2p <<<"$names")"
    edit_bmp "$folder/$one.bmp"
    run import "$archive" "$one"
    run import "$archive" "$two"
    run pack "$archive" "../untouched-$archive" "$archive.zip"
    run undo "$archive"
    run undo "$archive"
    run apply "$archive" "$archive.zip" --dry-run
    run apply "$archive" "$archive.zip"
    run apply "$archive" "$archive.zip" --dry-run
    run undo "$archive"
    run apply "$archive" "$archive.zip"
    run list "$archive"
    run report "$archive"
    run export "$archive" --format png --dir "PNG after"
  done
  # The game folder named on the command line, from the folder above it.
  from="$scratch/$side" run -C "$game" list CH.PAC
  from="$scratch/$side" run -C "$game" export CH.PAC '*_g*' --dir "PNG files" --format png
  # What goes wrong goes wrong alike.
  run import CH.PAC no-such-row
  run export MISSING.PAC
  run apply CH.PAC "no such pack.zip"
  # Undo takes back every command still in the journals, and removes them:
  # their effect is compared, as their bytes hold each system's file
  # identities and times.
  for archive in CH.PAC CH2.PAC; do
    run undo "$archive"
    run undo "$archive"
    run undo "$archive"
  done
}

session linux "$linux/app/pluckor-cli"
session windows "$windows/wine-run" "$windows/app/pluckor-cli.exe"

# The transcripts name the game folder as each system spells it.
linux_folder="$scratch/linux/$game"
windows_folder="Z:${scratch//\//\\}\\windows\\$game"
normalise() { sed -e "s|$(sed 's/[][\\.*^$|]/\\&/g' <<<"$2")|GAME|g" -e 's|\\|/|g' "$1"; }
status=0
if ! diff -u <(normalise "$scratch/linux/transcript.txt" "$linux_folder") \
  <(normalise "$scratch/windows/transcript.txt" "$windows_folder") >"$scratch/transcripts.diff"; then
  echo "compare-windows: the commands said different things:"
  cat "$scratch/transcripts.diff"
  status=1
fi
# Each pack stamps its entries with the time it was made: those four bytes
# of each entry's two headers are left out.
mask_zip_times() {
  python3 - "$@" <<'EOF'
import struct, sys
for path in sys.argv[1:]:
    data = bytearray(open(path, "rb").read())
    at = data.rfind(b"PK\x05\x06")
    entries, size, start = struct.unpack_from("<HII", data, at + 10)
    for _ in range(entries):
        data[start + 12:start + 16] = bytes(4)
        (local,) = struct.unpack_from("<I", data, start + 42)
        data[local + 10:local + 14] = bytes(4)
        name, extra, comment = struct.unpack_from("<HHH", data, start + 28)
        start += 46 + name + extra + comment
    open(path, "wb").write(data)
EOF
}
mapfile -t packs < <(find "$scratch/linux/$game" "$scratch/windows/$game" -name '*.zip')
mask_zip_times "${packs[@]}"
if ! diff -r "$scratch/linux/$game" "$scratch/windows/$game" >"$scratch/files.diff" ||
  ! diff -r "$scratch/linux/after" "$scratch/windows/after" >>"$scratch/files.diff"; then
  echo "compare-windows: the commands left different files:"
  cat "$scratch/files.diff"
  status=1
fi
files="$(find "$scratch/linux/$game" "$scratch/linux/after" -type f | wc -l)"
steps="$(grep -c '^== ' "$scratch/linux/transcript.txt")"
if [[ $status -eq 0 ]]; then
  echo "compare-windows: $steps commands on both layouts left the same $files files and said the same"
  echo "1 passed, 0 failed"
else
  echo "0 passed, 1 failed"
fi
exit $status
