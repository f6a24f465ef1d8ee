#!/usr/bin/env bash
# Contact sheets of the tracks, ten to a sheet, each labelled with its number,
# the moves for gold and its piece count:
#   tools/marble-level/track-sheets.sh [BUILD_DIR] [OUT_DIR]
# writes OUT_DIR/contact-tracks-001-010.png and so on (default docs/).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
out=${2:-docs}
tool=$build/marble-level
gen=$build/tools/assetgen/marble_assetgen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# The gold limit of level index I, from the medal table's rows.
gold() {
  awk -v want="$1" '/constexpr levData kLevels/ { on = 1; i = 0; next }
    on && /^ *\{[0-9]/ { if (i == want) { gsub(/[{ ]/, ""); split($0, f, ","); print f[1]; exit } i++ }' \
    src/progress/LevelData.cpp
}

for first in $(seq 1 10 91); do
  cells=()
  for n in $(seq "$first" $((first + 9))); do
    code=$(printf %03d "$n")
    text="assets/levels/SDF Track $code.txt"
    [ -f "$text" ] || continue
    pieces=$("$tool" check "$text" | sed -n 's/.*: \([0-9]*\) pieces$/\1/p')
    "$tool" shot "$text" "$work/$code.png" --size 240x240 --plain >/dev/null
    cells+=("$code.png=$code   GOLD $(gold $((n - 1)))   $pieces PIECES")
  done
  [ ${#cells[@]} -gt 0 ] || continue
  sheet="$out/contact-tracks-$(printf %03d "$first")-$(printf %03d $((first + 9))).png"
  "$gen" sheet "$work" 5 240 "$sheet" "${cells[@]}"
  echo "$sheet"
done
