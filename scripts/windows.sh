#!/usr/bin/env bash
# Builds Pluckor for 64-bit Windows on Debian, as root, into build-windows/
# (or the folder given as $1), cross-compiled with MinGW-w64:
#   build-windows/pluckor-VERSION-windows-x86_64.zip        unzip anywhere and run
#   build-windows/pluckor-VERSION-windows-x86_64-setup.exe  the same files, installed
# It installs the cross compiler, Wine and NSIS first, and builds the
# libraries from Debian's source packages once (scripts/windows-deps.sh):
# they are cached, each in a prefix of its own, under
#   ${XDG_CACHE_HOME:-$HOME/.cache}/pluckor-windows/
# which other cross-builds may use as CMAKE_FIND_ROOT_PATH (windows-deps.sh
# prints the list). scripts/test-windows.sh runs the tests under Wine.
# JOBS sets the build's parallelism.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-windows}")"
jobs="${JOBS:-$(nproc)}"
triple=x86_64-w64-mingw32

# The build machine's packages give Qt's code generators, the headers and
# the source versions; the rest cross-compile, run and package.
bash "$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 wine nsis zip dpkg-dev

prefixes="$(JOBS="$jobs" bash "$root/scripts/windows-deps.sh" | tail -n 1)"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_FIND_ROOT_PATH="$prefixes" -DCMAKE_PREFIX_PATH="$prefixes" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DPLUCKOR_WERROR=ON \
  -DPLUCKOR_BUILD_GUI=ON -DPLUCKOR_BUILD_TESTS=ON -DPLUCKOR_BUILD_BENCH=OFF
cmake --build "$build" --parallel "$jobs"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="pluckor-$version-windows-x86_64"
stage="$build/stage/$name"
rm -rf "$build/stage" "$build/$name.zip" "$build/$name-setup.exe"
mkdir -p "$stage/platforms" "$stage/styles"
mapfile -t dll_folders <"$build/dll-folders.txt"

# Copies FILE into FOLDER of the stage, stripped, and every DLL it needs that
# is not Windows' own, found in the dependency prefixes and beside the
# compiler, each once.
stage_with_dlls() {
  local file="$1" folder="$2" dll candidate
  "$triple-strip" -o "$stage/$folder/$(basename "$file")" "$file"
  for dll in $("$triple-objdump" -p "$file" | awk '/DLL Name:/ { print $3 }'); do
    [[ -e "$stage/$dll" ]] && continue
    for candidate in "${dll_folders[@]/%//$dll}"; do
      if [[ -f "$candidate" ]]; then
        stage_with_dlls "$candidate" .
        break
      fi
    done
  done
}
qt="$(tr ';' '\n' <<<"$prefixes" | grep '/qt-')"
stage_with_dlls "$build/app/pluckor.exe" .
stage_with_dlls "$build/app/pluckor-cli.exe" .
stage_with_dlls "$qt/plugins/platforms/qwindows.dll" platforms
stage_with_dlls "$qt/plugins/styles/qwindowsvistastyle.dll" styles
# Qt looks for its plugins beside the programs, and nowhere else.
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\n' >"$stage/qt.conf"
sed 's/$/\r/' "$root/LICENSE" >"$stage/LICENSE"
sed "s/@VERSION@/$version/; s/\$/\r/" "$root/packaging/windows/README.txt" >"$stage/README.txt"

(cd "$build/stage" && zip -q -r -9 -X "../$name.zip" "$name")
# The uninstaller removes the installed files one by one, deepest first.
(cd "$stage" && find . -type f | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
 find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|') \
  >"$build/stage/uninstall-files.nsh"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$build/$name-setup.exe" \
  -DUNINSTALL_FILES="$build/stage/uninstall-files.nsh" "$root/packaging/windows/pluckor.nsi"
echo "Windows build: $build/$name.zip ($(du -h "$build/$name.zip" | cut -f1)) and $build/$name-setup.exe"
