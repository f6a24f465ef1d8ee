#!/usr/bin/env bash
# The pictures of docs/levels.md: every piece kind alone, by marble-level shot.
#   tools/marble-level/piece-shots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
tool=${1:-build}/marble-level
out=docs/levels
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$tool" kinds | while read -r kind extras; do
  line="$kind,0,0,0,0,0,0,1,1,1"
  for _ in $(seq "$extras"); do line="$line,0"; done
  printf '%s\n' "$line" > "$tmp/$kind.txt"
  "$tool" shot "$tmp/$kind.txt" "$out/$kind.png" --size 200x140 --plain > /dev/null
done
echo "piece-shots: $(ls "$out" | wc -l) pictures in $out"
