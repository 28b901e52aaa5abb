#!/usr/bin/env bash
# Cross-builds the libraries of the Windows build from Debian's own source
# packages, in the versions the Linux build uses: Qt (Core, Gui, Widgets,
# Test and the windows platform plugin), libpng, libzip, libimagequant and
# GoogleTest; zlib is Debian's libz-mingw-w64-dev, and CLI11 and
# nlohmann-json are the build machine's headers.
#
# Each library is installed into a prefix of its own under
#   ${XDG_CACHE_HOME:-$HOME/.cache}/pluckor-windows/NAME-VERSION-HASH
# where HASH covers the compiler, the toolchain file, the libraries it is
# built on and the lines of this script that build it, so a changed flag
# builds that library again and an unchanged one costs nothing. The last line
# printed is the list of prefixes, separated by ";", for
# CMAKE_FIND_ROOT_PATH; the log goes to stderr. JOBS limits the parallelism.
# Names given (qt png zip imagequant gtest headers) build only those.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/pluckor-windows"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
triple=x86_64-w64-mingw32
jobs="${JOBS:-$(nproc)}"
mkdir -p "$cache/src"

log() { echo "windows-deps: $*" >&2; }

# The source version of the Debian package a library's Linux build uses, or,
# when apt no longer offers that one (a security update came since), the
# newest it offers.
source_version() {
  local package version offered
  package="$(dpkg-query -W -f='${source:Package}' "$1")"
  version="$(dpkg-query -W -f='${source:Version}' "$1")"
  offered="$(apt-cache showsrc --only-source "$package" 2>/dev/null | awk '/^Version:/ { print $2 }')"
  if grep -qxF "$version" <<<"$offered"; then
    echo "$version"
  else
    sort -V <<<"$offered" | tail -n 1
  fi
}

# Lets apt fetch source packages: a deb-src entry for every deb entry of the
# machine's own lists, written once.
enable_source_lists() {
  local list=/etc/apt/sources.list.d/pluckor-deb-src.sources
  apt-get source --print-uris qt6-base >/dev/null 2>&1 && return
  if [[ ! -f "$list" ]]; then
    log "adding deb-src entries beside the machine's deb entries ($list)"
    {
      # deb822 lists: each stanza with Types "deb" again as "deb-src".
      shopt -s nullglob
      for file in /etc/apt/sources.list.d/*.sources; do
        [[ "$file" == "$list" ]] && continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*(^| )deb( |\n|$)/ && !/deb-src/ && !/(^|\n)Enabled: *no/ {
               sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$file"
      done
      # One-line lists, written as deb822 stanzas.
      for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f "$file" ]] || continue
        awk '$1 == "deb" { options = ""; i = 2
               if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
               printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", $i, $(i + 1)
               for (j = i + 2; j <= NF; j++) printf " %s", $j
               printf "\n\n" }' "$file"
      done
    } >"$list"
  fi
  apt-get update -qq
}

# Unpacks Debian's source of PACKAGE=VERSION (with Debian's patches) once and
# prints its folder.
fetch_source() {
  local package="$1" version="$2" folder="$cache/src/$1-$2"
  if [[ ! -f "$folder/.unpacked" ]]; then
    enable_source_lists
    log "fetching the source of $package $version"
    rm -rf "$folder"
    mkdir -p "$folder"
    (cd "$folder" && apt-get source -qq "$package=$version" >&2)
    local unpacked
    unpacked="$(find "$folder" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
    [[ -n "$unpacked" ]] || { log "apt-get source $package=$version unpacked nothing"; exit 1; }
    mv "$unpacked" "$folder/tree"
    find "$folder" -mindepth 1 -maxdepth 1 ! -name tree -exec rm -rf {} +
    touch "$folder/.unpacked"
  fi
  echo "$folder/tree"
}

compiler_version() { "$triple-g++-posix" -dumpfullversion; }

# The prefix of library NAME in VERSION, built by the function build_NAME
# unless a complete one is cached; extra words (the prefixes it builds on)
# go into the key.
prefix_of() {
  local name="$1" version="$2"
  shift 2
  local hash
  hash="$( { declare -f "build_$name"; cat "$toolchain"; compiler_version; echo "$@"; } | sha256sum | cut -c1-12)"
  echo "$cache/$name-${version//[^A-Za-z0-9.]/_}-$hash"
}

ensure() {
  local name="$1" version="$2" prefix="$3"
  shift 3
  if [[ -f "$prefix/.complete" ]]; then
    log "$name $version: cached in $prefix"
    return
  fi
  local started=$SECONDS
  rm -rf "$prefix" "$prefix.build"
  mkdir -p "$prefix.build"
  log "$name $version: building into $prefix"
  # In the background so that a failing step ends the build (errexit does not
  # hold in a function called as a condition).
  "build_$name" "$version" "$prefix" "$prefix.build" "$@" >"$prefix.build.log" 2>&1 &
  wait $! || {
    log "$name $version failed; the last lines of $prefix.build.log:"
    tail -n 40 "$prefix.build.log" >&2
    exit 1
  }
  rm -rf "$prefix.build"
  touch "$prefix/.complete"
  log "$name $version: built in $((SECONDS - started)) s"
}

# A CMake project of a library, built and installed for Windows.
cmake_library() {
  local source="$1" prefix="$2" build="$3" roots="$4"
  shift 4
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_FIND_ROOT_PATH="$roots" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  cmake --build "$build" --parallel "$jobs"
  cmake --install "$build" --strip
}

build_qt() {
  local version="$1" prefix="$2" build="$3" source
  source="$(fetch_source qt6-base "$version")"
  # tabletevent needs the wintab headers Debian's source leaves out;
  # directwrite3 links only together with direct2d in this version.
  (cd "$build" && "$source/configure" -prefix "$prefix" -release -shared \
    -xplatform win32-g++ -device-option CROSS_COMPILE="$triple-" -qt-host-path /usr \
    -nomake examples -nomake tests \
    -no-opengl -no-dbus -no-feature-network -no-feature-sql -no-feature-xml \
    -no-feature-concurrent -no-feature-printsupport \
    -no-feature-tabletevent -no-feature-directwrite3 -no-feature-jpeg \
    -qt-zlib -qt-libpng -qt-pcre -qt-harfbuzz -qt-freetype \
    -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
  cmake --build "$build" --parallel "$jobs"
  cmake --install "$build"
}

build_png() {
  local version="$1" prefix="$2" build="$3" source
  source="$(fetch_source libpng1.6 "$version")"
  cmake_library "$source" "$prefix" "$build" "" -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON
}

build_zip() {
  local version="$1" prefix="$2" build="$3" source
  source="$(fetch_source libzip "$version")"
  # Packs store and deflate only: no bzip2, xz, zstd, and no encryption.
  cmake_library "$source" "$prefix" "$build" "" -DBUILD_SHARED_LIBS=ON -DBUILD_TOOLS=OFF \
    -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF
}

build_imagequant() {
  local version="$1" prefix="$2" build="$3" source
  source="$(fetch_source libimagequant "$version")"
  # The library's own Makefile, cross-compiled: the C files into a DLL with
  # its import library, the header and a pkg-config file.
  local cflags="-O3 -fno-math-errno -funroll-loops -fomit-frame-pointer -std=c99 -DNDEBUG"
  local objects=()
  for file in "$source"/*.c; do
    [[ "$(basename "$file")" == example.c ]] && continue
    "$triple-gcc-posix" $cflags -DIMAGEQUANT_EXPORTS -c "$file" -o "$build/$(basename "$file" .c).o"
    objects+=("$build/$(basename "$file" .c).o")
  done
  mkdir -p "$prefix/bin" "$prefix/lib/pkgconfig" "$prefix/include"
  "$triple-gcc-posix" -shared -s -o "$prefix/bin/libimagequant.dll" "${objects[@]}" \
    -Wl,--out-implib,"$prefix/lib/libimagequant.dll.a"
  cp "$source/libimagequant.h" "$prefix/include/"
  cat >"$prefix/lib/pkgconfig/imagequant.pc" <<EOF
prefix=$prefix
Name: imagequant
Description: Small, portable C library for high-quality conversion of RGBA images to 8-bit indexed-color (palette) images.
Version: ${version%%-*}
Libs: -L\${prefix}/lib -limagequant
Cflags: -I\${prefix}/include
EOF
}

build_gtest() {
  local version="$1" prefix="$2" build="$3"
  cmake_library /usr/src/googletest "$prefix" "$build" "" -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
}

# CLI11 and nlohmann-json are headers with CMake files that find them beside
# themselves: a copy of the build machine's makes them visible to a
# cross-build, which looks for nothing outside its roots.
build_headers() {
  local version="$1" prefix="$2"
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  cp -r /usr/include/CLI /usr/include/nlohmann "$prefix/include/"
  cp -r /usr/share/cmake/CLI11 /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
}

enable_source_lists
zlib_version="$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)"
qt_version="$(source_version qt6-base-dev)"
png_version="$(source_version libpng-dev)"
zip_version="$(source_version libzip-dev)"
imagequant_version="$(source_version libimagequant-dev)"
gtest_version="$(source_version libgtest-dev)"
headers_version="$(source_version libcli11-dev)+$(source_version nlohmann-json3-dev)"

prefixes=()
libraries=("$@")
((${#libraries[@]})) || libraries=(qt png zip imagequant gtest headers)
for library in "${libraries[@]}"; do
  version_variable="${library}_version"
  version="${!version_variable}"
  prefix="$(prefix_of "$library" "$version" "zlib $zlib_version")"
  ensure "$library" "$version" "$prefix"
  prefixes+=("$prefix")
done
(IFS=";"; echo "${prefixes[*]}")
