#!/usr/bin/env bash
# Screenshots of the level elements at work, each from its track by a script
# (the *.txt beside this file), in a window under Xvfb.
#   tests/elements/shots/make-element-shots.sh [OUTPUT_FOLDER]   (default: build/element-shots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
out=${1:-$top/build/element-shots}
game=${MARBLE_BUILD_DIR:-$top/build}/marble
mkdir -p "$out"
for script in "$here"/*.txt; do
  data=$(mktemp -d)
  (cd "$out" && SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" \
    "$game" --size 1280x720 --script "$script" --data-dir "$data")
  rm -rf "$data"
done
echo "element shots: $(cd "$out" && ls ./*.png | wc -l) pictures in $out"
