#!/usr/bin/env bash
# Makes the README's pictures of the window, docs/images/window-list.png,
# window-preview.png, window-filter.png, window-gallery.png and window-history.png: builds the project, writes the
# demo archives into a scratch folder and grabs the window offscreen.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

bash "$root/scripts/build.sh" "$build"
demo="$(mktemp -d)"
trap 'rm -rf "$demo"' EXIT
"$build/tests/fixture/pluckor-forge" --demo "$demo" >/dev/null
mkdir -p "$root/docs/images"
# A desktop-sized screen: the offscreen default of 800 x 600 would shrink
# the window to fit it.
cat >"$demo/screen.json" <<'JSON'
{"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON
QT_QPA_PLATFORM="offscreen:configfile=$demo/screen.json" "$build/tests/gui/window-screenshots" "$demo" "$root/docs/images"
echo "wrote window-list.png, window-preview.png, window-filter.png, window-gallery.png and window-history.png into $root/docs/images"
