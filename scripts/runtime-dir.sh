# Sourced by the scripts that start Qt programs (the window, its tests and
# the benchmarks): Qt wants a private runtime folder and warns on every start
# without one, as on a machine with no desktop session. $1 is the build folder.
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(realpath -m "$1")/runtime}"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
