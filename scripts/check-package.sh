#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh built into build-package/
# (or the folder given as $1): its file list, its dependencies, the desktop
# entry and the manual page, and the programs run from an unpacked copy, far
# from the source tree. With INSTALL=1 (CI sets it, as root) the package is
# also installed with apt and removed again, unless pluckor was installed
# before, so the machine is left as it was.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-package}"
package="$(realpath "$(ls "$build"/pluckor_*.deb)")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check-package: $*" >&2
  exit 1
}

expected="./usr/bin/pluckor
./usr/bin/pluckor-cli
./usr/share/applications/pluckor.desktop
./usr/share/icons/hicolor/16x16/apps/pluckor.png
./usr/share/icons/hicolor/256x256/apps/pluckor.png
./usr/share/icons/hicolor/32x32/apps/pluckor.png
./usr/share/icons/hicolor/48x48/apps/pluckor.png
./usr/share/icons/hicolor/scalable/apps/pluckor.svg
./usr/share/man/man1/pluckor-cli.1.gz
./usr/share/pluckor/BMP16Header.dat
./usr/share/pluckor/BMPHeader.dat
./usr/share/pluckor/pack.schema.json"
files="$(dpkg-deb -c "$package" | awk '$1 !~ /^d/ {print $6}' | sort)"
[[ "$files" == "$expected" ]] || fail "$package holds other files than expected:"$'\n'"$(diff <(echo "$expected") <(echo "$files"))"
depends="$(dpkg-deb -f "$package" Depends)"
# dpkg-shlibdeps gives every linked library's package with a version floor.
for library in libqt6core6 libqt6gui6 libqt6widgets6 libzip4 libisal2; do
  [[ "$depends" == *"$library (>= "* ]] || fail "Depends lacks $library with a version: $depends"
done
echo "check-package: $(basename "$package") holds the two programs, the menu entry, the icons, the templates, the pack schema and the manual page"
echo "check-package: Depends: $depends"

unpacked="$scratch/root"
dpkg -x "$package" "$unpacked"
desktop-file-validate "$unpacked/usr/share/applications/pluckor.desktop"
manual="$(man --warnings -l "$unpacked/usr/share/man/man1/pluckor-cli.1.gz" 2>"$scratch/man-warnings")"
[[ ! -s "$scratch/man-warnings" ]] || fail "the manual page renders with warnings: $(cat "$scratch/man-warnings")"
[[ "$manual" == *"pluckor-cli [-C DIR] list ARCHIVE"* ]] || fail "the manual page lacks its synopsis"

# The unpacked programs in an empty folder: the CLI exports with its built-in
# header templates, the window starts offscreen.
work="$scratch/work"
mkdir -p "$work"
cd "$work"
version="$("$unpacked/usr/bin/pluckor-cli" --version)"
[[ "$version" == "pluckor-cli "* ]] || fail "pluckor-cli --version printed \"$version\""
"$build/tests/fixture/pluckor-forge" --demo "$work" >/dev/null
"$unpacked/usr/bin/pluckor-cli" export CH.PAC 1 >/dev/null
cmp -n 2 <(printf BM) "$(ls "$work"/*.bmp | head -n 1)" || fail "the exported file is no BMP file"
# Texture packs need libzip, which the package's dependencies bring.
mkdir original
cp CH.PAC original/
"$unpacked/usr/bin/pluckor-cli" alpha CH.PAC 40 1 >/dev/null
"$unpacked/usr/bin/pluckor-cli" pack CH.PAC original/CH.PAC mod.zip >/dev/null || fail "pluckor-cli pack failed"
"$unpacked/usr/bin/pluckor-cli" -C original apply CH.PAC ../mod.zip >/dev/null || fail "pluckor-cli apply failed"
cmp CH.PAC original/CH.PAC || fail "the applied pack did not give the packed archive"
echo "check-package: the unpacked $version runs, exports and makes and applies a texture pack without the source tree"

export QT_QPA_PLATFORM=offscreen
source "$root/scripts/runtime-dir.sh" "$scratch"
status=0
window="$(timeout 20 "$unpacked/usr/bin/pluckor" --version 2>&1)" || status=$?
if ((status != 0)) || [[ -z "$window" ]]; then
  fail "pluckor --version ended with status $status: $window"
else
  echo "check-package: the unpacked $window starts offscreen and ends"
fi

if [[ "${INSTALL:-0}" == 1 ]]; then
  if dpkg-query -W -f='${Status}' pluckor 2>/dev/null | grep -q "install ok installed"; then
    echo "check-package: pluckor is installed already; the package is not installed over it"
    exit 0
  fi
  export DEBIAN_FRONTEND=noninteractive
  trap 'apt-get purge -y -qq pluckor >/dev/null 2>&1; rm -rf "$scratch"' EXIT
  apt-get install -y -qq "$package" >"$scratch/apt.log" 2>&1 || fail "apt install failed: $(cat "$scratch/apt.log")"
  [[ "$(command -v pluckor-cli)" == /usr/bin/pluckor-cli ]] || fail "pluckor-cli is not on PATH after apt install"
  pluckor-cli --version >/dev/null
  [[ "$(man pluckor-cli 2>/dev/null)" == *"pluckor-cli [-C DIR] list ARCHIVE"* ]] || fail "man pluckor-cli shows no page"
  [[ -f /usr/share/applications/pluckor.desktop ]] || fail "no desktop entry after apt install"
  echo "check-package: apt installed the package: pluckor-cli on PATH, man pluckor-cli and the menu entry; removing it again"
fi
