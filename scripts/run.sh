#!/usr/bin/env bash
# Builds the tool and opens the window in the current folder. A folder that
# holds neither CH.PAC nor CH2.PAC gets the window on demo archives instead,
# written into build/demo by the project's own generator.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$build"

if [[ ! -e CH.PAC && ! -e CH2.PAC ]]; then
  demo="$build/demo"
  "$build/tests/fixture/pluckor-forge" --demo "$demo"
  echo "No CH.PAC or CH2.PAC in $PWD: opening the window on the demo archives in $demo"
  cd "$demo"
fi
exec "$build/app/pluckor"
