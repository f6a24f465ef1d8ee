#!/usr/bin/env bash
# Screenshots of the boot, title, account and credits screens, made by scripts
# in a window (under Xvfb when there is no display), in English and German, on
# a desktop and as on a phone, at two sizes; then contact sheets for docs/.
#   tools/screenshots/take.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
out=${2:-build/screenshots}
here=tools/screenshots
mkdir -p "$out"
run() {  # run LANG MODE SIZE
  local lang=$1 mode=$2 size=$3 dir="$out/$1-$2-$3" data
  data=$(mktemp -d)
  mkdir -p "$dir"
  local flags=(--size "$size" --data-dir "$data")
  [ "$mode" = touch ] && flags+=(--touch)
  for s in walk credits; do
    sed "s|@OUT@|$dir|g" "$here/$s.script" > "$data/$s.script"
    local scene=()
    [ "$s" = credits ] && scene=(--scene Credits)
    LANG=$lang.UTF-8 LC_ALL= SDL_AUDIODRIVER=dummy "$build/marble" "${flags[@]}" "${scene[@]}" --script "$data/$s.script"
  done
  rm -rf "$data"
}
shoot() {
  for lang in en_US de_DE; do
    for mode in window touch; do
      for size in 1280x720 1024x768; do run "$lang" "$mode" "$size"; done
    done
  done
}
if [ -z "${DISPLAY:-}" ]; then
  # No display: the same script again inside a virtual one.
  exec xvfb-run -a -s "-screen 0 2560x1440x24" "$0" "$build" "$out"
fi
shoot
# One sheet per mode: a row per language and size, a column per screen; the
# cells are 16:9, the shape of the widest shots.
for mode in window touch; do
  files=()
  for lang in en_US de_DE; do
    for size in 1280x720 1024x768; do
      for f in "$out/$lang-$mode-$size"/*.png; do files+=("${f#$out/}"); done
    done
  done
  "$build/tools/assetgen/marble_assetgen" sheet "$out" 10 256x144 "docs/contact-screens-$mode.png" "${files[@]}"
done
ls -l docs/contact-screens-*.png
