#!/usr/bin/env bash
# Screenshots of level play, in a window and in touch mode, from level.txt:
# the first track at rest, aiming with the gauge, rolling, the end-of-level panel.
#   tests/play/shots/make-shots.sh [OUTPUT_FOLDER]   (default: build/shots)
# Runs the built game under Xvfb with a data folder of its own per mode.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
out=${1:-$top/build/shots}
game=${MARBLE_BUILD_DIR:-$top/build}/marble
for mode in window touch; do
  dir="$out/$mode"
  rm -rf "$dir" && mkdir -p "$dir"
  flags=()
  [ "$mode" = touch ] && flags=(--touch)
  (cd "$dir" && SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" \
    "$game" "${flags[@]}" --size 1280x720 --script "$here/level.txt" --data-dir "$dir/data")
  rm -rf "$dir/data"
  echo "$mode: $(cd "$dir" && ls ./*.png | tr '\n' ' ')"
done
