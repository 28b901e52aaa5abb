#!/usr/bin/env bash
# Starts pluckor.exe from the Windows zip as a modder would and checks the
# screen: the zip unzipped into a folder named "Jörg's Mods", a fresh Wine
# prefix, a virtual display with a window manager, the demo archives in the
# game folder it starts in. The window has to open with its caption naming
# that folder, list CH.PAC and show a texture in its own colours. Then Edit in
# Editor on the first row, with the export folder remembered inside the game
# folder and a Windows program for the editor that saves an edited picture
# over the file it is given, has to bring that picture into the archive. The
# screenshots stay in WINDOWS_BUILD/window-check/.
#
# Usage: scripts/windows-window-check.sh [WINDOWS_BUILD [LINUX_BUILD]]
# (build-windows/ and build/ by default; the Linux build makes the demo
# archives and exports the textures the screen is compared with).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
windows="$(realpath "${1:-$root/build-windows}")"
linux="$(realpath "${2:-$root/build}")"
out="$windows/window-check"

fail() {
  echo "windows-window-check: $*" >&2
  exit 1
}

if [[ "${3:-}" == --on-display ]]; then
  # Run by the part below under xvfb-run.
  game="$out/Jörg's Mods/game"
  export WINEPREFIX="$out/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # The editor: copies the edited picture over the file, as a save would.
  export PLUCKOR_EDITOR="cmd /c copy /y \"Z:${out//\//\\}\\edited.png\""
  openbox >"$out/openbox.log" 2>&1 &
  # The window manager announces itself on the root window once it runs; on
  # a loaded machine that can take seconds, and a window opened before it
  # has no frame and no keyboard focus.
  for _ in $(seq 120); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.25
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
    fail "the window manager did not start within 30 s: $(cat "$out/openbox.log")"
  (cd "$game" && exec /usr/lib/wine/wine64 "$(ls -d "$out/Jörg's Mods"/pluckor-*)/pluckor.exe") >"$out/pluckor.log" 2>&1 &
  window=
  for _ in $(seq 240); do
    window="$(xdotool search --name "^Tavrik Texture Pluckor" 2>/dev/null | head -n 1)" && [[ -n "$window" ]] && break
    sleep 0.25
  done
  [[ -n "$window" ]] || fail "no window opened within 60 s: $(cat "$out/pluckor.log")"
  sleep 1.5
  xdotool getwindowname "$window" >"$out/caption.txt"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root "$out/1-opened.png"
  # The archive box at the top left: CH.PAC, Enter, and the "Done!" box away.
  xdotool mousemove $((X + 60)) $((Y + 30)) click 1
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 40 CH.PAC
  xdotool key Return
  sleep 3
  import -window root "$out/2-listed.png"
  xdotool key Return
  sleep 1
  # A double click on the first row shows its texture.
  xdotool mousemove $((X + 60)) $((Y + 108)) click --repeat 2 --delay 80 1
  sleep 2.5
  import -window root "$out/3-preview.png"
  xdotool key Escape
  sleep 0.5
  # The first row, selected from the keyboard, opened in the editor.
  xdotool key Home ctrl+e
  sleep 4
  import -window root "$out/4-edited.png"
  xdotool windowactivate "$window" key alt+F4
  sleep 2
  exit 0
fi

# The display, its window manager and the tools that use them.
bash "$root/scripts/install-deps.sh" openbox xdotool x11-utils imagemagick
for needed in "$linux/app/pluckor-cli" "$linux/tests/fixture/pluckor-forge"; do
  [[ -x "$needed" ]] || fail "$needed is missing; build it first"
done
zip="$(ls "$windows"/pluckor-*-windows-x86_64.zip)"
rm -rf "$out"
mkdir -p "$out/Jörg's Mods/game" "$out/textures"
unzip -q "$zip" -d "$out/Jörg's Mods"
# Where Export To... pointed in an earlier session, as the window remembers it.
mkdir "$out/Jörg's Mods/game/Bearbeitet" "$(ls -d "$out/Jörg's Mods"/pluckor-*)/pluckor"
printf '[export]\r\nfolder=Z:%s\r\n' "$out/Jörg's Mods/game/Bearbeitet" \
  >"$(ls -d "$out/Jörg's Mods"/pluckor-*)/pluckor/pluckor.ini"
"$linux/tests/fixture/pluckor-forge" --demo "$out/Jörg's Mods/game" >/dev/null
"$linux/app/pluckor-cli" -C "$out/Jörg's Mods/game" export --format png --dir "$out/textures" CH.PAC >/dev/null
first="$("$linux/app/pluckor-cli" -C "$out/Jörg's Mods/game" list CH.PAC | sed -n 2p | cut -f 1)"
/usr/bin/python3 -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).transpose(Image.FLIP_TOP_BOTTOM).save(sys.argv[2])' \
  "$out/textures/$first.png" "$out/edited.png"
xvfb-run -a -s "-screen 0 1280x900x24" bash "$0" "$windows" "$linux" --on-display

caption="$(cat "$out/caption.txt")"
[[ "$caption" == "Tavrik Texture Pluckor"*"Jörg's Mods\\game" ]] || fail "the window's caption is \"$caption\""
mkdir "$out/after-edit"
"$linux/app/pluckor-cli" -C "$out/Jörg's Mods/game" export --format png --dir "$out/after-edit" CH.PAC "$first" >/dev/null
/usr/bin/python3 - "$out/edited.png" "$out/after-edit/$first.png" <<'EOF'
"""The edited picture is what the archive now holds."""
import sys

from PIL import Image

edited, written = (list(Image.open(path).convert("RGBA").getdata()) for path in sys.argv[1:])
if edited != written:
    sys.exit("windows-window-check: the editor's save did not reach the archive (see 4-edited.png and pluckor.log)")
EOF
/usr/bin/python3 - "$out" <<'EOF'
"""The list fills the table with text, and the preview shows one of the
archive's textures in its own colours: most of that texture's pixels are
found on the screen in colours the listed window did not show."""
import glob
import os
import sys

from PIL import Image

out = sys.argv[1]
opened, listed, preview = (Image.open(os.path.join(out, name)).convert("RGB")
                           for name in ("1-opened.png", "2-listed.png", "3-preview.png"))


def colours(image):
    return {colour for _, colour in image.getcolors(1 << 24)}


changed = sum(a != b for a, b in zip(opened.getdata(), listed.getdata()))
if changed < 2000:
    sys.exit(f"windows-window-check: listing CH.PAC changed {changed} pixels of the window")
on_screen = {colour: count for count, colour in preview.getcolors(1 << 24)}
before = colours(listed)
best = None
for path in glob.glob(os.path.join(out, "textures", "*.png")):
    texture = Image.open(path).convert("RGB")
    pixels = list(texture.getdata())
    found = sum(1 for pixel in pixels if pixel in on_screen and pixel not in before)
    share = found / len(pixels)
    if best is None or share > best[0]:
        best = (share, os.path.basename(path))
if best is None or best[0] < 0.5:
    sys.exit(f"windows-window-check: no texture of CH.PAC is on the screen (best {best})")
print(f"windows-window-check: the window lists CH.PAC and shows {best[1]} "
      f"({best[0]:.0%} of its pixels in colours new on the screen)")
EOF
echo "windows-window-check: caption \"$caption\"; screenshots in $out"
