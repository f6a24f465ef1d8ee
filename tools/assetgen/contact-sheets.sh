#!/usr/bin/env bash
# Redraws the contact sheets of docs/ from a build's assets:
#   tools/assetgen/contact-sheets.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
out=${2:-docs}
gen=$build/tools/assetgen/marble_assetgen
assets=$build/assets
mkdir -p "$out"

earned=() bought=()
for i in $(seq -f %03g 0 59); do earned+=("Emblems/Emblem-$i.png"); done
for i in $(seq -f %03g 60 119); do bought+=("Emblems/Emblem-$i.png"); done
"$gen" sheet "$assets" 12 72 "$out/contact-emblems-achievements.png" "${earned[@]}"
"$gen" sheet "$assets" 12 72 "$out/contact-emblems-shop.png" "${bought[@]}"

shots=() textures=()
for i in $(seq -f %02g 0 19); do
  shots+=("MarbleScreenshots/Marble$i.png")
  textures+=("Marbles/Marble$i.png")
done
"$gen" sheet "$assets" 10 96 "$out/contact-marbles.png" "${shots[@]}"
"$gen" sheet "$assets" 10 64 "$out/contact-marble-textures.png" "${textures[@]}"

icons=()
for i in 0 1 2 3 4 5 6 7 8; do icons+=("Abilities/Ability0$i.png"); done
icons+=(Abilities/AbilityEmpty.png moves_gold.png moves_silver.png moves_bronze.png trophy_gold.png
  trophy_silver.png trophy_bronze.png Emblems/EmblemNone.png Interface/Panel.png Interface/Button.png
  Interface/ButtonHighlight.png Interface/ArrowLeft.png Interface/ArrowRight.png Interface/StarOn.png
  Interface/StarOff.png Interface/Shard.png Interface/Artifact.png OnOffLit.png Interface/Splash1.png
  Interface/Splash2.png Backdrop/Space.png)
"$gen" sheet "$assets" 10 96 "$out/contact-icons.png" "${icons[@]}"
ls -l "$out"/contact-*.png
