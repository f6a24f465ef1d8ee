#!/usr/bin/env bash
# Screenshots of the hub, the shops, the settings and the level selection, made
# by scripts in a window (under Xvfb when there is no display), in English and
# German, on a desktop and as on a phone; then contact sheets for docs/. The
# account first gets shards, a few tracks and things owned, written into the
# built-in server's database (sqlite3), so the shops have something to show.
#   tools/screenshots/menus.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
out=${2:-build/screenshots-menus}
here=tools/screenshots
mkdir -p "$out"
zeros() { printf '0%.0s' $(seq 1 "$1"); }
seed() {  # the account of the data folder $1
  sqlite3 "$1/marble-server.db" "update accounts set cash = 186500,
    level_status = '111111$(zeros 94)', gold_level_status = '11$(zeros 98)',
    marble_status = '1101$(zeros 16)', ability_status = '100100100',
    ability_a = 3, ability_b = 6, marble_selected = 3, emblem_selected = 0,
    emblem_status = '$(zeros 61)1$(zeros 58)', throws = 40, deaths = 3"
}
run() {  # run LANG MODE SIZE
  local lang=$1 mode=$2 size=$3 dir="$out/$1-$2-$3" data
  data=$(mktemp -d)
  mkdir -p "$dir"
  local flags=(--size "$size" --data-dir "$data")
  [ "$mode" = touch ] && flags+=(--touch)
  LANG=$lang.UTF-8 LC_ALL= SDL_AUDIODRIVER=dummy "$build/marble" "${flags[@]}" --headless \
    --script "$here/menus-setup.script"
  seed "$data"
  sed "s|@OUT@|$dir|g" "$here/menus.script" > "$data/menus.script"
  LANG=$lang.UTF-8 LC_ALL= SDL_AUDIODRIVER=dummy "$build/marble" "${flags[@]}" --script "$data/menus.script"
  rm -rf "$data"
}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 2560x1440x24" "$0" "$build" "$out"
fi
for lang in en_US de_DE; do
  for mode in window touch; do run "$lang" "$mode" 1280x720; done
done
# One sheet per mode: a row per language, a column per screen.
for mode in window touch; do
  files=()
  for lang in en_US de_DE; do
    for f in "$out/$lang-$mode-1280x720"/*.png; do files+=("${f#$out/}"); done
  done
  "$build/tools/assetgen/marble_assetgen" sheet "$out" 10 180 "docs/contact-menus-$mode.png" "${files[@]}"
done
ls -l docs/contact-menus-*.png
