#!/usr/bin/env bash
# pluckor FOLDER, given a relative name with a space: the running window's
# working folder, where every command reads and writes, is FOLDER. $1 is the
# program.
set -euo pipefail
base="$(mktemp -d)"
pid=
trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$base"' EXIT
mkdir "$base/game files"
cd "$base"
QT_QPA_PLATFORM=offscreen "$1" "game files" &
pid=$!
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || { echo "pluckor ended early" >&2; exit 1; }
  [[ "$(readlink "/proc/$pid/cwd")" == "$base/game files" ]] && exit 0
  sleep 0.1
done
echo "pluckor runs in $(readlink "/proc/$pid/cwd"), not in $base/game files" >&2
exit 1
