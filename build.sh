#!/usr/bin/env bash
# One command for a fresh Debian 12 machine:
#   ./build.sh run [game options]   install what is missing, build, start the game
#   ./build.sh test                 install what is missing, build, run every test
#   ./build.sh build                install what is missing and build
set -euo pipefail
cd "$(dirname "$0")"
top=$(pwd)
build_dir=${MARBLE_BUILD_DIR:-$top/build}
mode=${1:-run}
[ $# -gt 0 ] && shift

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

install_packages() {
  local wanted missing=()
  wanted=$(grep -v -E '^\s*(#|$)' scripts/debian-packages.txt)
  for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

build() {
  local jobs
  jobs=$(nproc)
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
  # Fresh clones in other folders hit the same cache entries.
  export CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=1
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${MARBLE_BUILD_TYPE:-RelWithDebInfo}
  cmake --build "$build_dir" -j "$jobs"
}

case "$mode" in
  run)
    install_packages
    build
    exec "$build_dir/marble" "$@"
    ;;
  build)
    install_packages
    build
    ;;
  test)
    install_packages
    build
    export MARBLE_BUILD_DIR=$build_dir
    "$top/scripts/test-services.sh" start
    trap '"$top/scripts/test-services.sh" stop' EXIT
    # shellcheck disable=SC1091
    . "$build_dir/test-services.env"
    jobs=$(nproc)
    status=0
    (cd "$build_dir" && xvfb-run -a -s "-screen 0 1280x800x24" \
      ctest --output-on-failure --no-tests=error -j "$jobs" "$@") || status=$?
    exit $status
    ;;
  *)
    echo "usage: ./build.sh run|test|build [options]" >&2
    exit 2
    ;;
esac
