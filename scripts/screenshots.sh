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
QT_QPA_PLATFORM=offscreen "$build/tests/gui/window-screenshots" "$demo" "$root/docs/images"
echo "wrote window-list.png, window-preview.png, window-filter.png, window-gallery.png and window-history.png into $root/docs/images"
