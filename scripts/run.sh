#!/usr/bin/env bash
# Builds the tool and opens the window in the current folder. A folder that
# holds neither CH.PAC nor CH2.PAC, in any letter case, gets the window on
# demo archives instead, written into build/demo by the project's own
# generator when they are not there yet; once written they are kept, with
# whatever was imported into them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run.sh: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset): start it from a" \
       "desktop session, under a virtual display with 'xvfb-run -a bash scripts/run.sh', or unseen with" \
       "QT_QPA_PLATFORM=offscreen" >&2
  exit 1
fi

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$build"

# The window finds an archive named in any letter case ("ch.pac"), so a
# folder that holds one gets no demo.
shopt -s nullglob nocaseglob
archives=([c]h.pac [c]h2.pac)
shopt -u nullglob nocaseglob
if ((${#archives[@]} == 0)); then
  demo="$build/demo"
  missing=()
  for name in CH.PAC CH2.PAC; do
    [[ -e "$demo/$name" ]] || missing+=("$name")
  done
  if ((${#missing[@]})); then
    mkdir -p "$demo"
    fresh="$(mktemp -d "$build/demo-new.XXXXXX")"
    "$build/tests/fixture/pluckor-forge" --demo "$fresh" >/dev/null
    for name in "${missing[@]}"; do mv "$fresh/$name" "$demo/$name"; done
    rm -rf "$fresh"
    echo "No CH.PAC or CH2.PAC in $PWD: wrote the demo ${missing[*]} into $demo"
  else
    echo "No CH.PAC or CH2.PAC in $PWD: using the demo archives in $demo, kept from an earlier run" \
         "with any edits (delete them for fresh ones)"
  fi
  cd "$demo"
fi
source "$root/scripts/runtime-dir.sh" "$build"
exec "$build/app/pluckor"
