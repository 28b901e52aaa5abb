#!/usr/bin/env bash
# Builds the Debian package into build-package/ (or the folder given as $1):
# a release build of the two programs, then CPack. Installing the package
# puts them on PATH, with the menu entry, the icon and the manual page.
# JOBS sets the build's parallelism.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-package}"

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUCKOR_WERROR=ON \
  -DPLUCKOR_BUILD_GUI=ON -DPLUCKOR_BUILD_TESTS=OFF -DPLUCKOR_BUILD_BENCH=OFF
cmake --build "$build" --parallel "${JOBS:-$(nproc)}"
rm -f "$build"/pluckor_*.deb
(cd "$build" && cpack -G DEB)
package="$(ls "$build"/pluckor_*.deb)"
echo "Install it with: apt install $package"
