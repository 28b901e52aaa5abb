#!/usr/bin/env bash
# Builds the Debian package into build-package/ (or the folder given as $1):
# a release build of the two programs, then CPack. Installing the package
# puts them on PATH, with the menu entry, the icon and the manual page.
# JOBS sets the build's parallelism.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-package}"

bash "$root/scripts/install-deps.sh"
# -O2, as Debian builds its packages; GCC 12 at -O3 also warns falsely of
# overlapping copies inside std::string.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DPLUCKOR_WERROR=ON -DPLUCKOR_BUILD_GUI=ON -DPLUCKOR_BUILD_TESTS=OFF -DPLUCKOR_BUILD_BENCH=OFF
cmake --build "$build" --parallel "${JOBS:-$(nproc)}"
rm -f "$build"/pluckor_*.deb
(cd "$build" && cpack -G DEB)
package="$(ls "$build"/pluckor_*.deb)"
echo "Install it with: apt install $package"
